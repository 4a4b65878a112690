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
    QCoro::Task<CmdResult> askDefault = tv.shell(Tv::settingsGet(Tv::Setting::screensaverDefaultComponent));
    const CmdResult enabled = co_await std::move(askEnabled);
    const CmdResult components = co_await std::move(askComponents);
    const CmdResult fallback = co_await std::move(askDefault);
    if (const std::optional<Outcome> failed = TvReadings::firstFailure({&enabled, &components, &fallback}))
        co_return Result<State>{*failed, std::nullopt};
    const QString inUse =
        TvReadings::screensaverInUse(TvReadings::settingValue(components.text()), TvReadings::settingValue(fallback.text()));
    co_return Result<State>::read(State{TvReadings::screensaverEnabled(enabled.text()), inUse});
}

QCoro::Task<Result<QList<Tv::SettingWrite>>> namingWrites(TvSession tv, QString component)
{
    QList<Tv::SettingWrite> writes{{Tv::Setting::screensaverComponents, component}};
    const CmdResult fallback = co_await tv.shell(Tv::settingsGet(Tv::Setting::screensaverDefaultComponent));
    if (const Outcome reached = TvReadings::commandVerdict(fallback); !reached.ok)
        co_return Result<QList<Tv::SettingWrite>>{reached, std::nullopt};
    if (!TvReadings::settingValue(fallback.text()).isEmpty())
        writes.append({Tv::Setting::screensaverDefaultComponent, component});
    co_return Result<QList<Tv::SettingWrite>>::read(writes);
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
    const QString failed = QStringLiteral("开启屏保失败：");
    Result<QList<Tv::SettingWrite>> naming = co_await namingWrites(tv, QLatin1String(Tv::Brevant::studyDream));
    if (!naming.value)
        co_return Result<State>{naming.outcome.led(failed), std::nullopt};
    QList<Tv::SettingWrite> writes = *naming.value;
    writes.append({{Tv::Setting::screensaverEnabled, QStringLiteral("1")}, {Tv::Setting::screensaverActivateOnSleep, QStringLiteral("1")}});
    Result<State> change = co_await apply(
        tv, writes, [](const State &s) { return s.on && TvReadings::screensaverIs(s.components, QLatin1String(Tv::Brevant::studyDream)); },
        failed, QStringLiteral("屏保设置没生效，部分电视会把屏保换成自己的。"));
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
