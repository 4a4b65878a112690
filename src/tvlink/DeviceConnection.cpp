// Connecting adb to the TV, finding TVs, choosing the one to work on, and
// re-reading what the window shows about it.
#include "app/HelperModel.h"

#include "app/AppPreferences.h"
#include "DeviceList.h"
#include "TvContract.h"
#include "TvReadings.h"

using S = ModelState;

QCoro::Task<> HelperModel::connect()
{
    const QString address = TextUtil::trimBlanksAndLineBreaks(state_.ip);
    if (address.isEmpty()) {
        set(&S::errorText, QStringLiteral("先填电视的 IP（电视设置 → 网络 → 当前 WiFi → IP 地址）"));
        co_return;
    }
    const QString connectAddress = address.contains(QLatin1Char(':')) ? address : address + QStringLiteral(":5555");
    set(&S::busyMessage, QStringLiteral("正在连接 ") + connectAddress + QStringLiteral("…"));
    AppPreferences::setValue(AppPreferences::ipKey, address);

    const QStringList args{QStringLiteral("connect"), connectAddress};
    const CmdResult result = co_await adb(args, 30, true);
    set(&S::busyMessage, QString());

    const QString t = result.text();
    if (result.out.contains(QLatin1String("connected"))) {
        log(LogKind::ok, t);
        co_await refreshDevice(false);
        co_return;
    }
    set(&S::errorText, QStringLiteral("连接失败：") + (t.isEmpty() ? QStringLiteral("超时") : t)
                           + QStringLiteral("\n确认电视已打开 ADB 调试，且电脑和电视在同一个 WiFi。"));
}

QCoro::Task<> HelperModel::scan()
{
    set(&S::scanning, true);
    set(&S::foundServices, QStringList());

    const QStringList args{QStringLiteral("mdns"), QStringLiteral("services")};
    const CmdResult result = co_await adb(args, 20, false);
    log(LogKind::cmd, QStringLiteral("adb mdns services"));

    QStringList found;
    for (const QString &line : result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.contains(QLatin1String("_adb")))
            found.append(QString(line).replace(QLatin1Char('\t'), QStringLiteral("  ")));
    set(&S::foundServices, found);

    if (!found.isEmpty())
        log(LogKind::ok, QStringLiteral("扫描到 ") + QString::number(found.size()) + QStringLiteral(" 个 ADB 服务"));
    else
        log(LogKind::warn, QStringLiteral("没扫描到电视。多数电视需要手动填 IP。"));
    set(&S::scanning, false);
}

QCoro::Task<> HelperModel::disconnect()
{
    if (state_.deviceSerial) {
        const QStringList args{QStringLiteral("disconnect"), *state_.deviceSerial};
        co_await adb(args, 60, true);
    }
    set(&S::deviceSerial, std::nullopt);
    set(&S::deviceName, QString());
    set(&S::installedVersion, QStringLiteral("未检测"));
}

QCoro::Task<> HelperModel::refreshDevice(bool quiet)
{
    const auto path = adbPath();
    if (!path)
        co_return;
    const QStringList args{QStringLiteral("devices"), QStringLiteral("-l")};
    const CmdResult result = co_await exec(*path, args, 12);

    std::optional<QString> preferred;
    if (qEnvironmentVariableIsSet("BR_ADB_SERIAL"))
        preferred = qEnvironmentVariable("BR_ADB_SERIAL");
    const auto chosen = DeviceList::choose(result.out, preferred);

    const std::optional<QString> serial = chosen ? std::optional(chosen->serial) : std::nullopt;
    const bool serialChanged = serial != state_.deviceSerial;
    set(&S::deviceSerial, serial);
    set(&S::deviceName, chosen ? chosen->name : QString());

    if (!serialChanged)
        co_return;
    if (chosen) {
        log(LogKind::ok, QStringLiteral("电视已连接：") + chosen->name + QStringLiteral("（") + chosen->serial
                             + QStringLiteral("）"));
        co_await refreshAllStates();
    } else if (!quiet) {
        log(LogKind::warn, QStringLiteral("没有已连接的电视"));
    }
}

QCoro::Task<HelperModel::PackageVersionRead> HelperModel::readPackageVersion(QString package)
{
    const CmdResult result =
        co_await shell(QStringLiteral("dumpsys package ") + package + QStringLiteral(" | grep versionName"));
    PackageVersionRead read;
    // grep exits 1 when nothing matched; anything else, or a word from adb on
    // standard error, means the TV was not asked.
    read.answered = result.err.isEmpty() && (result.code == 0 || result.code == 1);
    read.version = TvReadings::versionName(result.out);
    co_return read;
}

QCoro::Task<> HelperModel::detectVersion()
{
    if (!state_.deviceSerial)
        co_return;
    const PackageVersionRead read = co_await readPackageVersion(QLatin1String(Tv::Brevant::package));
    set(&S::installedVersion, read.version.value_or(QStringLiteral("未安装")));
}

QCoro::Task<> HelperModel::refreshAllStates()
{
    if (!state_.deviceSerial)
        co_return;
    co_await detectVersion();
    co_await refreshAdState();
    co_await refreshScreensaverState();
    co_await refreshTicaraState();
    co_await refreshMusicList();
}
