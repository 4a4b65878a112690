#pragma once
#include <QString>

// The bundle the app runs from, found from the folder of its binary:
// <bundle>/bin/quorrel with <bundle>/resources, in a folder named *.app that
// the user may replace (it and its parent writable). Empty otherwise.
QString runningBundleOf(const QString &binaryDir);

// A copy installed from the Debian package (its resources carry the marker
// file "installed-by-package"): the package manager updates it.
bool installedByPackageManager(const QString &resourcesDir);

// How a parent updates a copy the app cannot replace itself.
extern const QString packageManagerUpdateHint;
// The same with the terminal alone, where no software updater can be opened.
extern const QString packageManagerCommandHint;
