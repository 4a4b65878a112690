#include "AdBlock.h"

#include "tvlink/TvContract.h"
#include "tvlink/TvReadings.h"

namespace AdBlock {

bool isOn(const State &state)
{
    return TvReadings::adBlockActive(state.mode, state.host);
}

QCoro::Task<State> read(TvSession tv)
{
    const QString mode = (co_await tv.shell(Tv::settingsGet(Tv::Setting::privateDnsMode))).text();
    const QString host = (co_await tv.shell(Tv::settingsGet(Tv::Setting::privateDnsSpecifier))).text();
    const QString sdk = (co_await tv.shell(QStringLiteral("getprop ") + QLatin1String(Tv::sdkProperty))).text();
    co_return State{TvReadings::dnsMode(mode), TvReadings::settingValue(host), TvReadings::sdkLevel(sdk)};
}

QCoro::Task<Change> enable(TvSession tv, qint64 sdk, QString resolverHost)
{
    if (sdk >= 1 && sdk <= 27)
        co_return Change{Outcome::failure(QStringLiteral("这台电视是 Android ") + QString::number(sdk)
                                          + QStringLiteral("，不支持「私人 DNS」（要 Android 9 以上）。")),
                         std::nullopt};
    co_await tv.shell(Tv::settingsPut(Tv::Setting::privateDnsMode, QStringLiteral("hostname")));
    co_await tv.shell(Tv::settingsPut(Tv::Setting::privateDnsSpecifier, resolverHost));
    const State after = co_await read(tv);
    if (!isOn(after))
        co_return Change{Outcome::failure(QStringLiteral("设置没生效，电视可能不支持私人 DNS。")), after};
    tv.log(LogKind::ok, QStringLiteral("广告拦截已开启：私人 DNS = ") + after.host);
    co_return Change{Outcome::success(QStringLiteral("广告拦截已开启")), after};
}

QCoro::Task<Change> disable(TvSession tv)
{
    co_await tv.shell(Tv::settingsPut(Tv::Setting::privateDnsMode, QStringLiteral("off")));
    co_await tv.shell(Tv::settingsPut(Tv::Setting::privateDnsSpecifier, QStringLiteral("''")));
    const State after = co_await read(tv);
    tv.log(LogKind::info, QStringLiteral("广告拦截已关闭（DNS 恢复默认）"));
    co_return Change{Outcome::success(QStringLiteral("已关闭广告拦截")), after};
}

}
