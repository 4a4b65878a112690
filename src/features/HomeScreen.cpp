#include "HomeScreen.h"

#include "core/TextUtil.h"
#include "tvlink/TvContract.h"
#include "tvlink/TvReadings.h"

namespace HomeScreen {

namespace {

// One command line, its answer in the run log; whether the TV took it.
QCoro::Task<Outcome> run(TvSession tv, QString command)
{
    const CmdResult result = co_await tv.shell(command, 30);
    if (const Outcome reached = TvReadings::readVerdict(result); !reached.ok)
        co_return reached.cancelled ? reached : Outcome::failure(reached.message, Outcome::Why::noAnswer);
    const Outcome verdict = TvReadings::commandVerdict(result);
    if (!result.text().isEmpty())
        tv.logDetail(verdict.ok ? LogKind::info : LogKind::warn, result.text());
    co_return verdict;
}

}

QCoro::Task<Outcome> make(TvSession tv, QString component)
{
    // adb joins its arguments for the TV's shell unquoted: a name kept from
    // the TV is quoted here.
    const Outcome set = co_await run(tv, QStringLiteral("cmd package set-home-activity ") + TextUtil::shellQuote(component));
    if (set.ok)
        co_return set;
    const Outcome byRole = co_await run(tv, QStringLiteral("cmd role add-role-holder --user 0 android.app.role.HOME ")
                                                + TextUtil::shellQuote(component.section(QLatin1Char('/'), 0, 0)));
    co_return byRole.ok ? byRole : set;
}

QCoro::Task<std::optional<QString>> current(TvSession tv)
{
    const CmdResult home = co_await tv.adb(tv.target(Tv::resolveHomeActivity()), 30, false);
    co_return TvReadings::homeActivity(home.out);
}

QCoro::Task<std::optional<bool>> isHome(TvSession tv, QString package)
{
    const CmdResult home = co_await tv.adb(tv.target(Tv::resolveHomeActivity()), 30, false);
    if (!TvReadings::readVerdict(home).ok)
        co_return std::nullopt;
    const std::optional<QString> activity = TvReadings::homeActivity(home.out);
    co_return activity && activity->startsWith(package + QLatin1Char('/'));
}

}
