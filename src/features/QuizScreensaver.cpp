#include "QuizScreensaver.h"

#include "TvOriginals.h"
#include "tvlink/TvContract.h"
#include "tvlink/TvReadings.h"

namespace QuizScreensaver {

QCoro::Task<Result<State>> read(TvSession tv)
{
    // Asked at once: each answer waits only for its own round trip.
    QCoro::Task<CmdResult> askEnabled = tv.shell(Tv::settingsGet(Tv::Setting::screensaverEnabled));
    QCoro::Task<CmdResult> askComponents = tv.shell(Tv::settingsGet(Tv::Setting::screensaverComponents));
    const CmdResult enabled = co_await std::move(askEnabled);
    const CmdResult components = co_await std::move(askComponents);
    if (const std::optional<Outcome> failed = TvReadings::firstFailure({&enabled, &components}))
        co_return Result<State>{*failed, std::nullopt};
    co_return Result<State>::read(
        State{TvReadings::screensaverEnabled(enabled.text()), TvReadings::settingValue(components.text())});
}

QCoro::Task<Result<State>> apply(TvSession tv, QList<Tv::SettingWrite> writes, bool (*took)(const State &),
                                 QString failurePrefix, QString notTaken)
{
    if (const Outcome written = co_await TvOriginals::keepThenWrite(tv, writes); !written.ok)
        co_return Result<State>{written.led(failurePrefix), std::nullopt};
    const Result<State> after = co_await read(tv);
    if (!after.value)
        co_return Result<State>{after.outcome.led(failurePrefix), std::nullopt};
    if (!took(*after.value))
        co_return Result<State>{Outcome::failure(notTaken), after.value};
    co_return Result<State>{Outcome::success(), after.value};
}

QCoro::Task<Result<State>> enable(TvSession tv)
{
    const QList<Tv::SettingWrite> writes{{Tv::Setting::screensaverComponents, QLatin1String(Tv::Brevant::studyDream)},
                                         {Tv::Setting::screensaverEnabled, QStringLiteral("1")},
                                         {Tv::Setting::screensaverActivateOnSleep, QStringLiteral("1")}};
    Result<State> change = co_await apply(
        tv, writes, [](const State &s) { return s.on && TvReadings::screensaverIs(s.components, QLatin1String(Tv::Brevant::studyDream)); },
        QStringLiteral("开启屏保失败："), QStringLiteral("屏保设置没生效，部分电视会把屏保换成自己的。"));
    if (change.outcome.ok) {
        tv.log(LogKind::ok, QStringLiteral("做题屏保已开启"));
        change.outcome = Outcome::success(QStringLiteral("屏保已开启：电视闲置后自动出题"));
    }
    co_return change;
}

QCoro::Task<Result<State>> disable(TvSession tv)
{
    const QList<Tv::SettingWrite> writes{{Tv::Setting::screensaverEnabled, QStringLiteral("0")}};
    Result<State> change = co_await apply(tv, writes, [](const State &s) { return !s.on; }, QStringLiteral("关闭屏保失败："),
                                   QStringLiteral("关闭屏保没生效：电视上的屏保还开着"));
    if (change.outcome.ok) {
        tv.log(LogKind::info, QStringLiteral("屏保已关闭"));
        change.outcome = Outcome::success(QStringLiteral("屏保已关闭"));
    }
    co_return change;
}

}
