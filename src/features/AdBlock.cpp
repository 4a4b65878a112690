// The TV's ad block: Android's private DNS pointed at an ad-blocking resolver.
#include "app/HelperModel.h"

#include "app/RuntimeConfig.h"

using S = ModelState;

QCoro::Task<> HelperModel::refreshAdState()
{
    if (!state_.deviceSerial)
        co_return;
    const QString mode = (co_await shell(QStringLiteral("settings get global private_dns_mode"))).text();
    const QString host = (co_await shell(QStringLiteral("settings get global private_dns_specifier"))).text();
    const QString sdk = (co_await shell(QStringLiteral("getprop ro.build.version.sdk"))).text();
    set(&S::dnsMode, mode.isEmpty() ? QStringLiteral("未知") : mode);
    set(&S::dnsSpecifier, host == QLatin1String("null") ? QString() : host);
    set(&S::androidSdk, TextUtil::decimalInt64(sdk).value_or(0));
}

QCoro::Task<> HelperModel::enableAdBlock()
{
    if (!requireDevice())
        co_return;
    if (state_.androidSdk >= 1 && state_.androidSdk <= 27) {
        set(&S::errorText, QStringLiteral("这台电视是 Android ") + QString::number(state_.androidSdk)
                               + QStringLiteral("，不支持「私人 DNS」（要 Android 9 以上）。"));
        co_return;
    }
    set(&S::adBusy, true);
    co_await shell(QStringLiteral("settings put global private_dns_mode hostname"));
    co_await shell(QStringLiteral("settings put global private_dns_specifier ") + RuntimeConfig::adBlockDnsHost());
    co_await refreshAdState();
    if (StateRules::isAdBlockOn(state_)) {
        log(LogKind::ok, QStringLiteral("广告拦截已开启：私人 DNS = ") + state_.dnsSpecifier);
        set(&S::toast, QStringLiteral("广告拦截已开启"));
    } else {
        set(&S::errorText, QStringLiteral("设置没生效，电视可能不支持私人 DNS。"));
    }
    set(&S::adBusy, false);
}

QCoro::Task<> HelperModel::disableAdBlock()
{
    if (!requireDevice())
        co_return;
    set(&S::adBusy, true);
    co_await shell(QStringLiteral("settings put global private_dns_mode off"));
    co_await shell(QStringLiteral("settings put global private_dns_specifier ''"));
    co_await refreshAdState();
    log(LogKind::info, QStringLiteral("广告拦截已关闭（DNS 恢复默认）"));
    set(&S::toast, QStringLiteral("已关闭广告拦截"));
    set(&S::adBusy, false);
}
