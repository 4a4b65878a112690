// Brevant's quiz as the TV's screensaver.
#include "app/HelperModel.h"

using S = ModelState;

QCoro::Task<> HelperModel::refreshScreensaverState()
{
    if (!state_.deviceSerial)
        co_return;
    const QString enabled = (co_await shell(QStringLiteral("settings get secure screensaver_enabled"))).text();
    const QString components = (co_await shell(QStringLiteral("settings get secure screensaver_components"))).text();
    set(&S::screensaverOn, enabled.contains(QLatin1Char('1')));
    set(&S::screensaverComponents, components == QLatin1String("null") ? QString() : components);
}

QCoro::Task<> HelperModel::enableScreensaver()
{
    if (!requireDevice())
        co_return;
    set(&S::screensaverBusy, true);
    co_await shell(QStringLiteral("settings put secure screensaver_components com.tv.brevant/.StudyDream"));
    co_await shell(QStringLiteral("settings put secure screensaver_enabled 1"));
    co_await shell(QStringLiteral("settings put secure screensaver_activate_on_sleep 1"));
    co_await refreshScreensaverState();
    if (state_.screensaverOn && state_.screensaverComponents.contains(QLatin1String("StudyDream"))) {
        log(LogKind::ok, QStringLiteral("做题屏保已开启"));
        set(&S::toast, QStringLiteral("屏保已开启：电视闲置后自动出题"));
    } else {
        set(&S::errorText, QStringLiteral("屏保设置没生效，部分电视会把屏保换成自己的。"));
    }
    set(&S::screensaverBusy, false);
}

QCoro::Task<> HelperModel::disableScreensaver()
{
    if (!requireDevice())
        co_return;
    set(&S::screensaverBusy, true);
    co_await shell(QStringLiteral("settings put secure screensaver_enabled 0"));
    co_await refreshScreensaverState();
    log(LogKind::info, QStringLiteral("屏保已关闭"));
    set(&S::toast, QStringLiteral("屏保已关闭"));
    set(&S::screensaverBusy, false);
}
