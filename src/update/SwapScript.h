#pragma once
#include <QString>

#include "core/SystemTools.h"

namespace SwapScript {

// The bash script that waits for process `pid` to end, copies `newAppPath`
// beside the bundle at `bundlePath`, checks the copy, swaps the two by
// renaming, starts the new app detached and removes the old bundle and
// `workFolder` once it runs. On any failure the old bundle stays or comes
// back and is started with --update-failed; `workFolder` is kept.
// It finds its tools (cp, mv, rm …) in `toolsPath` only: the system's own
// folders, never the PATH the app was started with.
QString build(qint64 pid, const QString &bundlePath, const QString &newAppPath, const QString &workFolder,
              const QString &toolsPath = SystemTools::fixedPath());

}
