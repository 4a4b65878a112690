// How the model finds and calls adb: the resources folder, the adb candidates,
// and the three ways every feature runs a command against the TV.
#include "app/HelperModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "CommandRunner.h"

namespace {

const QString kMissingAdb = QStringLiteral("找不到 adb（App 内的 adb 丢失了）");

std::optional<QString> existingFile(const QString &path)
{
    if (QFileInfo(path).isFile())
        return path;
    return std::nullopt;
}

}

QCoro::Task<CmdResult> HelperModel::exec(QString path, QStringList args, double timeout)
{
    return CommandRunner::exec(std::move(path), std::move(args), timeout);
}

QString HelperModel::resources()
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
    return QDir::tempPath();
}

std::optional<QString> HelperModel::adbPath()
{
    // Automation can name the adb to use; nothing else is searched then.
    if (qEnvironmentVariableIsSet("BR_ADB")) {
        const QFileInfo pinned(qEnvironmentVariable("BR_ADB"));
        if (pinned.isFile() && pinned.isExecutable())
            return pinned.filePath();
        return std::nullopt;
    }
    const QString home = QDir::homePath();
    const QStringList candidates{
        QDir(resources()).filePath(QStringLiteral("adb")),
        QStringLiteral("/opt/homebrew/bin/adb"),
        QStringLiteral("/usr/local/bin/adb"),
        home + QStringLiteral("/Library/Android/sdk/platform-tools/adb"),
        QStringLiteral("/usr/bin/adb"),
        home + QStringLiteral("/Android/Sdk/platform-tools/adb"),
    };
    for (const QString &candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return candidate;
    }
    return std::nullopt;
}

std::optional<QString> HelperModel::apkPath()
{
    return existingFile(QDir(resources()).filePath(QStringLiteral("Brevant.apk")));
}

std::optional<QString> HelperModel::ticaraAPKPath()
{
    return existingFile(QDir(resources()).filePath(QStringLiteral("TicaraClock.apk")));
}

QStringList HelperModel::target(const QStringList &args) const
{
    if (!state_.deviceSerial)
        return args;
    return QStringList{QStringLiteral("-s"), *state_.deviceSerial} + args;
}

QCoro::Task<CmdResult> HelperModel::adb(QStringList args, double timeout, bool show)
{
    const auto path = adbPath();
    if (!path) {
        log(LogKind::error, kMissingAdb);
        co_return CmdResult{QString(), kMissingAdb, -1};
    }
    if (show)
        log(LogKind::cmd, QStringLiteral("adb ") + args.join(QLatin1Char(' ')));

    CmdResult result = co_await exec(*path, args, timeout);

    if (show) {
        const QString t = result.text();
        if (!t.isEmpty())
            log(result.code != 0 ? LogKind::warn : LogKind::info, t);
    }
    co_return result;
}

QCoro::Task<CmdResult> HelperModel::shell(QString cmd, double timeout)
{
    return adb(target({QStringLiteral("shell"), cmd}), timeout, false);
}
