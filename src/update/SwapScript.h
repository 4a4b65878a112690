#pragma once
#include <QString>

namespace SwapScript {

// A text the shell reads back as exactly `text`, whatever characters it holds.
QString shellQuote(const QString &text);

// The bash script that waits for process `pid` to end, replaces the bundle at
// `bundlePath` with `newAppPath`, starts the new app detached, and removes
// `workFolder`.
QString build(qint64 pid, const QString &bundlePath, const QString &newAppPath, const QString &workFolder);

}
