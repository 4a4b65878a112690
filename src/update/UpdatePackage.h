#pragma once
#include <QString>
#include <QUrl>

#include "core/Outcome.h"

// Pure checks of an update package: where it comes from, what the server
// answered, and what its archive names.
namespace UpdatePackage {

// Where a package may come from, the offered address and every redirect on
// the way: https, or http on this machine (tests); any http only when the
// build allows it (development builds).
bool urlAllowed(const QUrl &url, bool insecureAllowed);

// The HTTP status of the package's download: success for 2xx, otherwise
// what the parent is told ("服务器出错（502）").
Outcome downloadStatus(int status);

// The most a package of this size may unpack to: ten times its size, at most 1 GiB.
qint64 unpackLimit(qint64 packageBytes);

// An entry name of the archive that stays inside the unpack folder.
bool entryNameSafe(const QString &name);

// A symbolic link named `linkName` (an entry name) whose `target`, read from
// the link's own folder, stays inside the unpack folder.
bool linkStaysInside(const QString &linkName, const QString &target);

// The "version" of a bundle's resources/info.json; none when unreadable.
std::optional<QString> bundleVersion(const QByteArray &infoJson);

}
