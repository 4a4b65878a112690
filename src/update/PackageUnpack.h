#pragma once
#include <QString>
#include <chrono>
#include <functional>

#include "core/Outcome.h"

// Unpacks an update package (a zip archive) into a new folder, trusting
// nothing the archive says about itself: what counts is what lands on disk.
// File contents are counted as they are written and the unpack stops before
// the limit is passed (an entry may inflate far beyond the size it claims).
// Only folders, plain files and symbolic links are made; no entry is written
// through a link, and no link may point out of the folder. Blocking: run it
// on a worker thread.
namespace PackageUnpack {

struct Limits {
    qint64 maxBytes = 0;      // file contents written, in all
    int maxEntries = 100000;  // files, folders and links
    std::chrono::milliseconds maxTime{180000};
};

// Called on the unpacking thread after each block of a file has been written
// (and before the next): tests look at the folder at its fullest then.
using AfterWrite = std::function<void()>;

// Success when every entry was unpacked into `into` (made here; it must not
// exist yet). Otherwise a failure for the parent: 解压失败, too big, or a
// path out of the folder; what was unpacked so far stays for the caller to remove.
Outcome unpack(const QString &zip, const QString &into, const Limits &limits, const AfterWrite &afterWrite = {});

}
