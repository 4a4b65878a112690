#include "AdBlock.h"

#include "tvlink/TvContract.h"
#include "tvlink/TvReadings.h"

namespace AdBlock {

bool isOn(const State &state)
{
    return TvReadings::adBlockActive(state.mode, state.host);
}

QCoro::Task<TvRead<State>> read(TvSession tv)
{
    const CmdResult mode = co_await tv.shell(Tv::settingsGet(Tv::Setting::privateDnsMode));
    const CmdResult host = co_await tv.shell(Tv::settingsGet(Tv::Setting::privateDnsSpecifier));
    const CmdResult sdk = co_await tv.shell(QStringLiteral("getprop ") + QLatin1String(Tv::sdkProperty));
    for (const CmdResult *r : {&mode, &host, &sdk})
        if (const auto failure = TvReadings::commandFailure(*r))
            co_return TvRead<State>::failed(*failure);
    co_return TvRead<State>{State{TvReadings::dnsMode(mode.text()), TvReadings::settingValue(host.text()),
                                  TvReadings::sdkLevel(sdk.text())},
                            QString()};
}

QCoro::Task<Change> enable(TvSession tv, qint64 sdk, QString resolverHost)
{
    if (sdk >= 1 && sdk <= 27)
        co_return Change{Outcome::failure(QStringLiteral("这台电视是 Android ") + QString::number(sdk)
                                          + QStringLiteral("，不支持「私人 DNS」（要 Android 9 以上）。")),
                         std::nullopt};
    const QStringList writes{Tv::settingsPut(Tv::Setting::privateDnsMode, QStringLiteral("hostname")),
                             Tv::settingsPut(Tv::Setting::privateDnsSpecifier, resolverHost)};
    if (const auto failure = co_await runInOrder(tv, writes))
        co_return Change{Outcome::failure(QStringLiteral("开启广告拦截失败：") + *failure), std::nullopt};
    const TvRead<State> after = co_await read(tv);
    if (!after.value)
        co_return Change{Outcome::failure(QStringLiteral("开启广告拦截失败：") + after.failure), std::nullopt};
    if (!isOn(*after.value))
        co_return Change{Outcome::failure(QStringLiteral("设置没生效，电视可能不支持私人 DNS。")), after.value};
    tv.log(LogKind::ok, QStringLiteral("广告拦截已开启：私人 DNS = ") + after.value->host);
    co_return Change{Outcome::success(QStringLiteral("广告拦截已开启")), after.value};
}

QCoro::Task<Change> disable(TvSession tv)
{
    const QStringList writes{Tv::settingsPut(Tv::Setting::privateDnsMode, QStringLiteral("off")),
                             Tv::settingsPut(Tv::Setting::privateDnsSpecifier, QStringLiteral("''"))};
    if (const auto failure = co_await runInOrder(tv, writes))
        co_return Change{Outcome::failure(QStringLiteral("关闭广告拦截失败：") + *failure), std::nullopt};
    const TvRead<State> after = co_await read(tv);
    if (!after.value)
        co_return Change{Outcome::failure(QStringLiteral("关闭广告拦截失败：") + after.failure), std::nullopt};
    if (after.value->mode != QLatin1String("off"))
        co_return Change{Outcome::failure(QStringLiteral("关闭广告拦截没生效：电视的私人 DNS 还是 ") + after.value->mode),
                         after.value};
    tv.log(LogKind::info, QStringLiteral("广告拦截已关闭（DNS 恢复默认）"));
    co_return Change{Outcome::success(QStringLiteral("已关闭广告拦截")), after.value};
}

}
