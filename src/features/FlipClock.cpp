#include "FlipClock.h"

#include <QCoroTimer>
#include <chrono>

#include "app/TextUtil.h"
#include "tvlink/TvContract.h"
#include "tvlink/TvReadings.h"

using namespace std::chrono_literals;

namespace FlipClock {

namespace {
// The activity name has a "$" that the TV's shell would expand.
QString shellQuotedMainActivity()
{
    return QString::fromLatin1(Tv::Ticara::mainActivity).replace(QLatin1Char('$'), QStringLiteral("\\$"));
}
}

QCoro::Task<State> read(TvSession tv)
{
    const PackageVersionRead read = co_await readPackageVersion(tv, QLatin1String(Tv::Ticara::package));
    const CmdResult services = co_await tv.shell(QStringLiteral("dumpsys activity services ")
                                                 + QLatin1String(Tv::Ticara::package) + QStringLiteral(" | grep ")
                                                 + QLatin1String(Tv::Ticara::overlayServiceName));
    co_return State{read.version.value_or(QStringLiteral("未安装")), TvReadings::overlayServiceListed(services.out)};
}

QCoro::Task<Change> install(TvSession tv, std::optional<QString> apk)
{
    if (!apk)
        co_return Change{Outcome::failure(QStringLiteral("翻页时钟安装包丢失")), std::nullopt};
    tv.busy(QStringLiteral("正在安装翻页时钟…"));
    const QStringList args{QStringLiteral("install"), QStringLiteral("-r"), QStringLiteral("-d"), *apk};
    const CmdResult result = co_await tv.adb(tv.target(args), 180, true);
    tv.busy(QString());
    const QString t = result.text();
    if (TvReadings::installAnswer(t) != TvReadings::InstallAnswer::success)
        co_return Change{Outcome::failure(QStringLiteral("安装失败：\n") + TextUtil::lastGraphemes(t, 500)), std::nullopt};
    tv.log(LogKind::ok, QStringLiteral("翻页时钟已安装"));
    const State after = co_await read(tv);
    co_return Change{Outcome::success(QStringLiteral("翻页时钟已安装")), after};
}

QCoro::Task<Change> uninstall(TvSession tv)
{
    const QStringList args{QStringLiteral("uninstall"), QLatin1String(Tv::Ticara::package)};
    co_await tv.adb(tv.target(args), 60, true);
    const State after = co_await read(tv);
    co_return Change{Outcome::success(), after};
}

QCoro::Task<Outcome> startOverlay(TvSession tv)
{
    co_await tv.shell(QStringLiteral("appops set ") + QLatin1String(Tv::Ticara::package)
                      + QStringLiteral(" SYSTEM_ALERT_WINDOW allow"));
    co_await tv.shell(QStringLiteral("am start -n ") + shellQuotedMainActivity());
    co_await QCoro::sleepFor(1500ms); // let the clock's activity come up before its service
    const QString t =
        (co_await tv.shell(QStringLiteral("am startservice -n ") + QLatin1String(Tv::Ticara::overlayService))).text();
    if (t.contains(QLatin1String("Error")))
        co_return Outcome::failure(QStringLiteral("启动时钟失败：") + t);
    co_return Outcome::success(QStringLiteral("翻页时钟已显示在电视上"));
}

QCoro::Task<Outcome> stopOverlay(TvSession tv)
{
    co_await tv.shell(QStringLiteral("am stopservice -n ") + QLatin1String(Tv::Ticara::overlayService));
    co_return Outcome::success(QStringLiteral("翻页时钟已关闭"));
}

QCoro::Task<QuizScreensaver::Change> setAsScreensaver(TvSession tv)
{
    co_await tv.shell(Tv::settingsPut(Tv::Setting::screensaverComponents, QLatin1String(Tv::Ticara::dream)));
    co_await tv.shell(Tv::settingsPut(Tv::Setting::screensaverEnabled, QStringLiteral("1")));
    const QuizScreensaver::State after = co_await QuizScreensaver::read(tv);
    co_return QuizScreensaver::Change{Outcome::success(QStringLiteral("已把翻页时钟设为系统屏保")), after};
}

}
