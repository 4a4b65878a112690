#include "FlipClock.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <chrono>

#include "core/TextUtil.h"
#include "tvlink/TvContract.h"
#include "tvlink/PlainWords.h"
#include "tvlink/TvReadings.h"

namespace FlipClock {

namespace {
// The activity name has a "$" that the TV's shell would expand.
QString shellQuotedMainActivity()
{
    return QString::fromLatin1(Tv::Ticara::mainActivity).replace(QLatin1Char('$'), QStringLiteral("\\$"));
}
}

QCoro::Task<Result<State>> read(TvSession tv)
{
    // Asked at once: each answer waits only for its own round trip.
    QCoro::Task<Result<std::optional<QString>>> askVersion = readPackageVersion(tv, QLatin1String(Tv::Ticara::package));
    QCoro::Task<CmdResult> askServices = tv.shell(QStringLiteral("dumpsys activity services ")
                                                  + QLatin1String(Tv::Ticara::package) + QStringLiteral(" | grep ")
                                                  + QLatin1String(Tv::Ticara::overlayServiceName));
    const Result<std::optional<QString>> version = co_await std::move(askVersion);
    const CmdResult services = co_await std::move(askServices);
    if (!version.value)
        co_return Result<State>{version.outcome, std::nullopt};
    if (const Outcome reached = TvReadings::readVerdict(services); !reached.ok)
        co_return Result<State>{reached, std::nullopt};
    co_return Result<State>::read(
        State{AppOnTv::fromVersionName(*version.value), TvReadings::overlayServiceListed(services.out)});
}

QCoro::Task<Result<State>> install(TvSession tv, std::optional<QString> apk)
{
    if (!apk)
        co_return Result<State>::failed(QStringLiteral("翻页时钟安装包丢失"));
    tv.busy(QStringLiteral("正在安装翻页时钟…"));
    const QStringList args{QStringLiteral("install"), QStringLiteral("-r"), QStringLiteral("-d"), *apk};
    const CmdResult result = co_await tv.adb(tv.target(args), 180, true);
    tv.busy(QString());
    if (const Outcome reached = TvReadings::readVerdict(result); !reached.ok && result.text().isEmpty())
        co_return Result<State>{reached.led(QStringLiteral("安装失败：")), std::nullopt};
    const QString t = result.text();
    if (TvReadings::installAnswer(t) != TvReadings::InstallAnswer::success)
        co_return Result<State>::failed(TvReadings::installFailureText(t, 500));
    tv.log(LogKind::ok, QStringLiteral("翻页时钟已安装"));
    const Result<State> after = co_await read(tv);
    co_return Result<State>{Outcome::success(QStringLiteral("翻页时钟已安装")), after.value};
}

QCoro::Task<Result<State>> uninstall(TvSession tv)
{
    const QStringList args{QStringLiteral("uninstall"), QLatin1String(Tv::Ticara::package)};
    const CmdResult result = co_await tv.adb(tv.target(args), 60, true);
    const Result<State> after = co_await read(tv);
    const Outcome removed = TvReadings::packageCommandVerdict(result);
    co_return Result<State>{removed.led(QStringLiteral("卸载翻页时钟失败：")), after.value};
}

int &frontWaitMs()
{
    static int wait = 8000;
    return wait;
}

int &frontPollMs()
{
    static int poll = 250;
    return poll;
}

namespace {

// Polls which activity is in front until the clock's is, or the time is up.
QCoro::Task<Outcome> clockInFront(TvSession tv)
{
    const QString ask = QStringLiteral("dumpsys activity activities | grep ResumedActivity");
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const CmdResult front = co_await tv.shell(ask);
        if (const Outcome reached = TvReadings::readVerdict(front); !reached.ok)
            co_return reached;
        if (TvReadings::activityInFront(front.out, QLatin1String(Tv::Ticara::mainActivity)))
            co_return Outcome::success();
        if (waited.elapsed() >= frontWaitMs())
            co_return Outcome::failure(QStringLiteral("翻页时钟的界面没有出现在电视上（等了 ")
                                       + QString::number((frontWaitMs() + 999) / 1000)
                                       + QStringLiteral(" 秒）。电视可能正忙，或在别的应用里挡住了它。回到电视主页后再试一次。"));
        co_await QCoro::sleepFor(std::chrono::milliseconds(frontPollMs()));
    }
}

}

QCoro::Task<Outcome> startOverlay(TvSession tv)
{
    const QString failed = QStringLiteral("启动时钟失败：");
    // The clock floats over the picture only with the TV's permission to draw over other apps.
    const CmdResult allowed = co_await tv.shell(QStringLiteral("appops set ") + QLatin1String(Tv::Ticara::package)
                                                + QStringLiteral(" SYSTEM_ALERT_WINDOW allow"));
    if (const Outcome verdict = TvReadings::commandVerdict(allowed); !verdict.ok) {
        if (verdict.cancelled || verdict.why == Outcome::Why::noAnswer || !TvReadings::readVerdict(allowed).ok)
            co_return verdict.led(failed);
        co_return Outcome::failure(failed + QStringLiteral("电视没有允许翻页时钟显示在其他画面上层。") + verdict.message);
    }
    const CmdResult opened = co_await tv.shell(QStringLiteral("am start -n ") + shellQuotedMainActivity());
    if (const Outcome reached = TvReadings::readVerdict(opened); !reached.ok)
        co_return reached.led(failed);
    if (TvReadings::activityAnswer(opened) == TvReadings::ActivityAnswer::missing)
        co_return Outcome::failure(failed + PlainWords::tvAnswer(opened));
    // From Android 8 its service may start only while the clock's own activity is in front.
    if (const Outcome front = co_await clockInFront(tv); !front.ok)
        co_return front.led(failed);
    const CmdResult started = co_await tv.shell(QStringLiteral("am startservice -n ") + QLatin1String(Tv::Ticara::overlayService));
    if (TvReadings::serviceAnswer(started) != TvReadings::ServiceAnswer::started) {
        const Outcome verdict = TvReadings::commandVerdict(started);
        co_return Outcome::failure(failed + (verdict.ok ? PlainWords::tvAnswer(started) : verdict.message));
    }
    co_return Outcome::success(QStringLiteral("翻页时钟已显示在电视上"));
}

QCoro::Task<Outcome> stopOverlay(TvSession tv)
{
    const CmdResult stopped = co_await tv.shell(QStringLiteral("am stopservice -n ") + QLatin1String(Tv::Ticara::overlayService));
    // From Android 8 `am` exits 255 even for "Service stopped"; a service
    // that was not running is as stopped as the parent wants it.
    const TvReadings::ServiceAnswer answer = TvReadings::serviceAnswer(stopped);
    if (answer != TvReadings::ServiceAnswer::stopped && answer != TvReadings::ServiceAnswer::notRunning) {
        const Outcome verdict = TvReadings::commandVerdict(stopped);
        co_return Outcome::failure(QStringLiteral("关闭时钟失败：")
                                   + (verdict.ok ? PlainWords::tvAnswer(stopped) : verdict.message));
    }
    co_return Outcome::success(QStringLiteral("翻页时钟已关闭"));
}

QCoro::Task<Result<QuizScreensaver::State>> setAsScreensaver(TvSession tv)
{
    // The screensaver names a component of the clock's: without the clock the
    // TV would get a screensaver that does not exist.
    const QString failed = QStringLiteral("设置翻页时钟屏保失败：");
    const Outcome noClock = Outcome::failure(QStringLiteral("电视上没有翻页时钟，屏保没有改。先装好翻页时钟，再把它设成屏保。"),
                                             Outcome::Why::appMissing);
    const Result<std::optional<QString>> before = co_await readPackageVersion(tv, QLatin1String(Tv::Ticara::package));
    if (!before.value)
        co_return Result<QuizScreensaver::State>{before.outcome.led(failed), std::nullopt};
    if (!*before.value)
        co_return Result<QuizScreensaver::State>{noClock, std::nullopt};
    Result<QList<Tv::SettingWrite>> naming = co_await QuizScreensaver::namingWrites(tv, QLatin1String(Tv::Ticara::dream));
    if (!naming.value)
        co_return Result<QuizScreensaver::State>{naming.outcome.led(failed), std::nullopt};
    QList<Tv::SettingWrite> writes = *naming.value;
    writes.append({Tv::Setting::screensaverEnabled, QStringLiteral("1")});
    Result<QuizScreensaver::State> change = co_await QuizScreensaver::apply(
        tv, writes,
        [](const QuizScreensaver::State &s) { return s.on && TvReadings::screensaverIs(s.components, QLatin1String(Tv::Ticara::dream)); },
        failed, QStringLiteral("翻页时钟屏保没生效，部分电视会把屏保换成自己的。"));
    if (!change.outcome.ok)
        co_return change;
    // Both read back: the setting, and the clock it names.
    const Result<std::optional<QString>> after = co_await readPackageVersion(tv, QLatin1String(Tv::Ticara::package));
    if (!after.value)
        co_return Result<QuizScreensaver::State>{after.outcome.led(failed), change.value};
    if (!*after.value)
        co_return Result<QuizScreensaver::State>{noClock, change.value};
    change.outcome = Outcome::success(QStringLiteral("已把翻页时钟设为系统屏保"));
    co_return change;
}

}
