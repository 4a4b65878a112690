#include "TvSession.h"

#include "PlainWords.h"
#include "TvReadings.h"
#include "core/TextUtil.h"

namespace {

// A refused command: the parent reads why in plain words, the run log keeps
// what adb or the TV said (words of the app's own, from a command that never
// ran or a TV that never answered, are the port's to log).
Outcome refused(const TvSession &session, const CmdResult &result, const Outcome &verdict)
{
    const bool tvSpoke = result.code != -1 && !result.noAnswer && !result.timedOut && !result.stopped;
    if (const QString said = result.text(); tvSpoke && !said.isEmpty())
        session.logDetail(LogKind::warn, TextUtil::lastGraphemes(said, 300));
    return verdict;
}

}

QCoro::Task<Result<std::optional<QString>>> readPackageVersion(TvSession session, QString package)
{
    const CmdResult result =
        co_await session.shell(QStringLiteral("dumpsys package ") + package + QStringLiteral(" | grep versionName"));
    // grep exits 1 when nothing matched; anything else, or a word from adb on
    // standard error, means the TV was not asked.
    const bool answered = result.err.isEmpty() && (result.code == 0 || result.code == 1) && !result.timedOut;
    if (!answered) {
        const Outcome verdict = TvReadings::commandVerdict(result);
        co_return Result<std::optional<QString>>{verdict.ok ? Outcome::failure(PlainWords::tvAnswer(result)) : verdict,
                                                 std::nullopt};
    }
    co_return Result<std::optional<QString>>::read(TvReadings::versionName(result.out));
}

QCoro::Task<Outcome> runInOrder(TvSession session, QStringList commands)
{
    for (const QString &command : commands) {
        const CmdResult result = co_await session.shell(command);
        if (const Outcome verdict = TvReadings::commandVerdict(result); !verdict.ok)
            co_return refused(session, result, verdict);
    }
    co_return Outcome::success();
}

QCoro::Task<Outcome> runOne(TvSession session, QString command, QString failurePrefix, QString done)
{
    const CmdResult result = co_await session.shell(command);
    if (const Outcome verdict = TvReadings::commandVerdict(result); !verdict.ok)
        co_return refused(session, result, verdict).led(failurePrefix);
    co_return Outcome::success(done);
}
