#include "AdBlock.h"

#include <QCoroTimer>
#include <chrono>

#include "TvOriginals.h"
#include "core/TextUtil.h"
#include "tvlink/CommandRunner.h"
#include "tvlink/TvContract.h"
#include "tvlink/TvReadings.h"

namespace AdBlock {

bool isOn(const State &state)
{
    return TvReadings::adBlockActive(state.mode, state.host);
}

QCoro::Task<Result<State>> read(TvSession tv)
{
    // Asked at once: each answer waits only for its own round trip.
    QCoro::Task<CmdResult> askMode = tv.shell(Tv::settingsGet(Tv::Setting::privateDnsMode));
    QCoro::Task<CmdResult> askHost = tv.shell(Tv::settingsGet(Tv::Setting::privateDnsSpecifier));
    QCoro::Task<CmdResult> askSdk = tv.shell(QStringLiteral("getprop ") + QLatin1String(Tv::sdkProperty));
    const CmdResult mode = co_await std::move(askMode);
    const CmdResult host = co_await std::move(askHost);
    const CmdResult sdk = co_await std::move(askSdk);
    if (const std::optional<Outcome> failed = TvReadings::firstFailure({&mode, &host, &sdk}))
        co_return Result<State>{*failed, std::nullopt};
    co_return Result<State>::read(State{TvReadings::dnsMode(mode.text()), TvReadings::settingValue(host.text()),
                                        TvReadings::sdkLevel(sdk.text())});
}

std::optional<Outcome> refusal(qint64 sdk)
{
    if (sdk >= 1 && sdk <= 27)
        return Outcome::failure(QStringLiteral("这台电视是 Android ") + QString::number(sdk)
                                + QStringLiteral("，不支持「私人 DNS」（要 Android 9 以上）。"));
    return std::nullopt;
}

int &settleMs()
{
    static int wait = 3000;
    return wait;
}

namespace {

QString pingCommand(const QString &host)
{
    return QStringLiteral("ping -c 1 -W 3 ") + TextUtil::shellQuote(host);
}

}

QCoro::Task<Result<State>> enable(TvSession tv, qint64 sdk, QString resolverHost)
{
    if (const std::optional<Outcome> refused = refusal(sdk))
        co_return Result<State>{*refused, std::nullopt};
    const QString failed = QStringLiteral("开启广告拦截失败：");

    // What the TV has now, to put back if the resolver does not work there.
    const Result<State> before = co_await read(tv);
    if (!before.value)
        co_return Result<State>{before.outcome.led(failed), std::nullopt};

    // A resolver whose name the TV cannot even look up would leave it with no
    // name resolution at all. (A name that resolves but does not answer ping
    // is fine: many networks drop ping.)
    const CmdResult probe = co_await tv.shell(pingCommand(resolverHost), 10);
    if (const Outcome reached = TvReadings::readVerdict(probe); !reached.ok)
        co_return Result<State>{reached.led(failed), std::nullopt};
    if (TvReadings::unknownHost(probe))
        co_return Result<State>{Outcome::failure(QStringLiteral("没有开启广告拦截：电视找不到广告拦截服务器 ") + resolverHost
                                          + QStringLiteral("，开了会让电视上不了网。请检查电视的网络后再试。")),
                         before.value};

    const QList<Tv::SettingWrite> writes{{Tv::Setting::privateDnsMode, QStringLiteral("hostname")},
                                         {Tv::Setting::privateDnsSpecifier, TextUtil::shellQuote(resolverHost)}};
    if (const Outcome written = co_await TvOriginals::keepThenWrite(tv, writes); !written.ok)
        co_return Result<State>{written.led(failed), std::nullopt};
    const Result<State> after = co_await read(tv);
    if (!after.value)
        co_return Result<State>{after.outcome.led(failed), std::nullopt};
    if (!isOn(*after.value))
        co_return Result<State>{Outcome::failure(QStringLiteral("设置没生效，电视可能不支持私人 DNS。")), after.value};

    // Android checks the new resolver in the background; then names must still resolve.
    co_await QCoro::sleepFor(std::chrono::milliseconds(qint64(settleMs() * CommandRunner::timeLimitScale())));
    const CmdResult check = co_await tv.shell(pingCommand(resolverHost), 10);
    const Outcome checked = TvReadings::readVerdict(check);
    if (checked.cancelled) // the new DNS is on and was not checked: what the TV has is read back
        co_return Result<State>{checked, after.value};
    // A TV that did not answer the check is not one whose names still resolve;
    // it is not one whose names are known not to resolve either.
    const bool unanswered = !checked.ok;
    if (unanswered || TvReadings::unknownHost(check)) {
        const State &old = *before.value;
        const bool hadMode = old.mode && *old.mode != QLatin1String("null");
        // Named first: GCC 12 mishandles temporaries of a ?: inside a co_await.
        const QString oldMode = hadMode ? *old.mode : QStringLiteral("off");
        const bool modeBack = co_await TvOriginals::putBack(tv, Tv::Setting::privateDnsMode, oldMode);
        const bool hostBack = co_await TvOriginals::putBack(tv, Tv::Setting::privateDnsSpecifier, old.host);
        const Result<State> restored = co_await read(tv);
        if (restored.outcome.cancelled)
            co_return Result<State>{restored.outcome, std::nullopt};
        const QString why = unanswered ? QStringLiteral("开启后电视没有回应，没法确认它还能上网")
                                       : QStringLiteral("开启后电视解析不了网址（连不上 ") + resolverHost + QStringLiteral("）");
        if (!modeBack || !hostBack) {
            tv.log(LogKind::error, QStringLiteral("开启私人 DNS 后") + (unanswered ? QStringLiteral("电视没有回应") : QStringLiteral("电视解析不了网址"))
                                       + QStringLiteral("，原来的设置也没能恢复"));
            co_return Result<State>{Outcome::failure(QStringLiteral("广告拦截没开成：") + why
                                                     + QStringLiteral("，原来的 DNS 设置也没能恢复。请在电视的「设置 → 网络 → "
                                                                      "私人 DNS」里把它关掉，电视才能上网。"),
                                                     unanswered ? Outcome::Why::noAnswer : Outcome::Why::unspecified),
                                    restored.value};
        }
        tv.log(LogKind::warn, QStringLiteral("开启私人 DNS 后") + (unanswered ? QStringLiteral("电视没有回应") : QStringLiteral("电视解析不了网址"))
                                  + QStringLiteral("，已恢复原来的设置"));
        co_return Result<State>{Outcome::failure(QStringLiteral("广告拦截没开成：") + why
                                                 + (unanswered ? QStringLiteral("，已经恢复原来的 DNS 设置。")
                                                               : QStringLiteral("，已经恢复原来的 DNS 设置，电视可以照常上网。"))),
                                restored.value};
    }
    tv.log(LogKind::ok, QStringLiteral("广告拦截已开启：私人 DNS = ") + after.value->host);
    co_return Result<State>{Outcome::success(QStringLiteral("广告拦截已开启")), after.value};
}

QCoro::Task<Result<State>> confirmOrPutBack(TvSession tv, QString resolverHost, State old)
{
    const CmdResult check = co_await tv.shell(pingCommand(resolverHost), 10);
    if (const Outcome answered = TvReadings::readVerdict(check); !answered.ok)
        co_return Result<State>{answered, std::nullopt};
    if (!TvReadings::unknownHost(check))
        co_return Result<State>{Outcome::success(), std::nullopt};
    const bool hadMode = old.mode && *old.mode != QLatin1String("null") && *old.mode != QLatin1String("hostname");
    // Named first: GCC 12 mishandles temporaries of a ?: inside a co_await.
    const QString oldMode = hadMode ? *old.mode : QStringLiteral("off");
    const QString oldHost = hadMode ? old.host : QString();
    const bool modeBack = co_await TvOriginals::putBack(tv, Tv::Setting::privateDnsMode, oldMode);
    const bool hostBack = co_await TvOriginals::putBack(tv, Tv::Setting::privateDnsSpecifier, oldHost);
    const Result<State> restored = co_await read(tv);
    const QString why = QStringLiteral("上次开启广告拦截没做完，电视连回来后解析不了网址（连不上 ") + resolverHost + QStringLiteral("）");
    if (!modeBack || !hostBack) {
        tv.log(LogKind::error, why + QStringLiteral("，原来的 DNS 设置也没能恢复"));
        co_return Result<State>{Outcome::failure(why + QStringLiteral("，原来的 DNS 设置也没能恢复。请在电视的「设置 → 网络 → "
                                                                      "私人 DNS」里把它关掉，电视才能上网。")),
                                restored.value};
    }
    tv.log(LogKind::warn, why + QStringLiteral("，已恢复原来的设置"));
    co_return Result<State>{Outcome::failure(why + QStringLiteral("，已经恢复原来的 DNS 设置，电视可以照常上网。")), restored.value};
}

QCoro::Task<Result<State>> disable(TvSession tv)
{
    const QString failed = QStringLiteral("关闭广告拦截失败：");
    const QList<Tv::SettingWrite> writes{{Tv::Setting::privateDnsMode, QStringLiteral("off")},
                                         {Tv::Setting::privateDnsSpecifier, QStringLiteral("''")}};
    if (const Outcome written = co_await TvOriginals::keepThenWrite(tv, writes); !written.ok)
        co_return Result<State>{written.led(failed), std::nullopt};
    const Result<State> after = co_await read(tv);
    if (!after.value)
        co_return Result<State>{after.outcome.led(failed), std::nullopt};
    if (after.value->mode != QStringLiteral("off"))
        co_return Result<State>{Outcome::failure(QStringLiteral("关闭广告拦截没生效：电视的私人 DNS 还是 ")
                                                 + after.value->mode.value_or(QStringLiteral("未知"))),
                                after.value};
    tv.log(LogKind::info, QStringLiteral("广告拦截已关闭（DNS 恢复默认）"));
    co_return Result<State>{Outcome::success(QStringLiteral("已关闭广告拦截")), after.value};
}

}
