#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// Pure checks of an update package before anything of it is unpacked.
namespace UpdatePackage {

// Where a package may come from: https, or http on this machine (tests); any
// http only when the build allows it (development builds).
bool urlAllowed(const QUrl &url, bool insecureAllowed);

// The uncompressed total from `unzip -Z -t` ("N files, X bytes uncompressed, …").
std::optional<qint64> uncompressedTotal(const QString &zipinfoTotals);

// The most a package of this size may unpack to: ten times its size, at most 1 GiB.
qint64 unpackLimit(qint64 packageBytes);

// An entry name (from `unzip -Z1`) that stays inside the unpack folder.
bool entryNameSafe(const QString &name);

// The "version" of a bundle's resources/info.json; none when unreadable.
std::optional<QString> bundleVersion(const QByteArray &infoJson);

}
