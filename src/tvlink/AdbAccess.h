#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// Where the app finds adb and the TV apps' packages.
namespace AdbAccess {

// The resources folder: BR_RESOURCES, else the bundle's or install's own;
// empty when the app runs from neither.
QString resources();
// BR_ADB when set (and nothing else then), else the first executable
// candidate: the resources' copy, then the usual install locations.
std::optional<QString> adbPath();
// The places adb is looked for, in order, after the resources' own copy.
QStringList adbCandidates();
// The first of `candidates` that is an executable file.
std::optional<QString> firstExecutable(const QStringList &candidates);
// A file of that name among the resources, when it exists.
std::optional<QString> resourceFile(const QString &name);

// The app runs its own adb server on this port, so that it never kills or
// restarts a server another tool (Android Studio, scrcpy) keeps on 5037,
// whatever its version. ANDROID_ADB_SERVER_PORT, when set, is honoured.
inline constexpr quint16 ownServerPort = 5039;
// Points every adb the app starts at its server port: the one in
// ANDROID_ADB_SERVER_PORT, else `ownServerPort`.
void useOwnServer();

inline const QString missingAdbMessage = QStringLiteral("找不到 adb（App 内的 adb 丢失了）");

}
