#pragma once
#include <QString>

// The bundle the app runs from, found from the folder of its binary:
// <bundle>/bin/quorrel with <bundle>/resources, in a folder named *.app that
// the user may replace (it and its parent writable). Empty otherwise.
QString runningBundleOf(const QString &binaryDir);
