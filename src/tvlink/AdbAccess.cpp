#include "AdbAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace AdbAccess {

QString resources()
{
    const QString overridden = qEnvironmentVariable("BR_RESOURCES");
    if (!overridden.isEmpty())
        return overridden;
    // Running from a relocatable bundle: <bundle>/bin/quorrel, <bundle>/resources.
    // Installed or in the build tree: <prefix>/bin/quorrel, <prefix>/share/quorrel.
    const QDir appDir(QCoreApplication::applicationDirPath());
    for (const QString &relative : {QStringLiteral("../resources"), QStringLiteral("../share/quorrel")}) {
        const QString candidate = QDir::cleanPath(appDir.filePath(relative));
        if (QFileInfo(candidate).isDir())
            return candidate;
    }
    // Never a shared folder such as the temporary one: whatever lies there
    // could be run as adb or installed on the TV.
    return QString();
}

std::optional<QString> adbPath()
{
    // Automation can name the adb to use; nothing else is searched then.
    if (qEnvironmentVariableIsSet("BR_ADB")) {
        const QFileInfo pinned(qEnvironmentVariable("BR_ADB"));
        if (pinned.isFile() && pinned.isExecutable())
            return pinned.filePath();
        return std::nullopt;
    }
    const QString shipped = resources();
    if (shipped.isEmpty())
        return firstExecutable(adbCandidates());
    return firstExecutable(QStringList{QDir(shipped).filePath(QStringLiteral("adb"))} + adbCandidates());
}

QStringList adbCandidates()
{
    const QString home = QDir::homePath();
    return {
        QStringLiteral("/opt/homebrew/bin/adb"),
        QStringLiteral("/usr/local/bin/adb"),
        home + QStringLiteral("/Library/Android/sdk/platform-tools/adb"),
        QStringLiteral("/usr/bin/adb"),
        home + QStringLiteral("/Android/Sdk/platform-tools/adb"),
    };
}

std::optional<QString> firstExecutable(const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return candidate;
    }
    return std::nullopt;
}

void useOwnServer()
{
    if (qEnvironmentVariableIsEmpty("ANDROID_ADB_SERVER_PORT"))
        qputenv("ANDROID_ADB_SERVER_PORT", QByteArray::number(ownServerPort));
}

std::optional<QString> resourceFile(const QString &name)
{
    const QString folder = resources();
    if (folder.isEmpty())
        return std::nullopt;
    const QString path = QDir(folder).filePath(name);
    if (QFileInfo(path).isFile())
        return path;
    return std::nullopt;
}

}
