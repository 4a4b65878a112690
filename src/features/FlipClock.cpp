// The Ticara flip clock: install it, float it over the picture, or make it the screensaver.
#include "app/HelperModel.h"

#include <QCoroTimer>
#include <chrono>

#include "tvlink/TvContract.h"

using S = ModelState;
using namespace std::chrono_literals;

namespace {
const QString kOverlayService =
    QStringLiteral("com.ticara.screensaver/com.ticara.screensaver.OverlayClockService");
}

QCoro::Task<> HelperModel::refreshTicaraState()
{
    if (!state_.deviceSerial)
        co_return;
    const PackageVersionRead read = co_await readPackageVersion(QLatin1String(Tv::Ticara::package));
    set(&S::ticaraVersion, read.version.value_or(QStringLiteral("未安装")));
    const CmdResult services =
        co_await shell(QStringLiteral("dumpsys activity services com.ticara.screensaver | grep OverlayClockService"));
    set(&S::clockOverlayRunning, !services.out.isEmpty());
}

QCoro::Task<> HelperModel::installTicara()
{
    if (!requireDevice())
        co_return;
    const auto apk = ticaraAPKPath();
    if (!apk) {
        set(&S::errorText, QStringLiteral("翻页时钟安装包丢失"));
        co_return;
    }
    set(&S::ticaraBusy, true);
    set(&S::busyMessage, QStringLiteral("正在安装翻页时钟…"));
    const QStringList args = target({QStringLiteral("install"), QStringLiteral("-r"), QStringLiteral("-d"), *apk});
    const CmdResult result = co_await adb(args, 180, true);
    set(&S::busyMessage, QString());
    const QString t = result.text();
    if (t.contains(QLatin1String("Success"))) {
        log(LogKind::ok, QStringLiteral("翻页时钟已安装"));
        set(&S::toast, QStringLiteral("翻页时钟已安装"));
        co_await refreshTicaraState();
    } else {
        set(&S::errorText, QStringLiteral("安装失败：\n") + TextUtil::lastGraphemes(t, 500));
    }
    set(&S::ticaraBusy, false);
}

QCoro::Task<> HelperModel::startClockOverlay()
{
    if (!requireDevice())
        co_return;
    set(&S::ticaraBusy, true);
    co_await shell(QStringLiteral("appops set com.ticara.screensaver SYSTEM_ALERT_WINDOW allow"));
    co_await shell(QStringLiteral("am start -n com.ticara.screensaver/com.ticara.screensaver.FlipClockDream\\$MainActivity"));
    co_await QCoro::sleepFor(1500ms); // let the clock's activity come up before its service
    const QString t = (co_await shell(QStringLiteral("am startservice -n ") + kOverlayService)).text();
    if (t.contains(QLatin1String("Error"))) {
        set(&S::errorText, QStringLiteral("启动时钟失败：") + t);
    } else {
        set(&S::clockOverlayRunning, true);
        set(&S::toast, QStringLiteral("翻页时钟已显示在电视上"));
    }
    set(&S::ticaraBusy, false);
}

QCoro::Task<> HelperModel::stopClockOverlay()
{
    if (!state_.deviceSerial)
        co_return;
    co_await shell(QStringLiteral("am stopservice -n ") + kOverlayService);
    set(&S::clockOverlayRunning, false);
    set(&S::toast, QStringLiteral("翻页时钟已关闭"));
}

QCoro::Task<> HelperModel::setTicaraDream()
{
    if (!requireDevice())
        co_return;
    set(&S::screensaverBusy, true);
    co_await shell(QStringLiteral("settings put secure screensaver_components com.ticara.screensaver/.FlipClockDream"));
    co_await shell(QStringLiteral("settings put secure screensaver_enabled 1"));
    co_await refreshScreensaverState();
    set(&S::toast, QStringLiteral("已把翻页时钟设为系统屏保"));
    set(&S::screensaverBusy, false);
}

QCoro::Task<> HelperModel::uninstallTicara()
{
    if (!requireDevice())
        co_return;
    const QStringList args = target({QStringLiteral("uninstall"), QLatin1String(Tv::Ticara::package)});
    co_await adb(args, 60, true);
    co_await refreshTicaraState();
}
