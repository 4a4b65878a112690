#include "TvSession.h"

#include "TvReadings.h"
#include "core/TextUtil.h"

QCoro::Task<Result<std::optional<QString>>> readPackageVersion(TvSession session, QString package)
{
    const CmdResult result =
        co_await session.shell(QStringLiteral("dumpsys package ") + package + QStringLiteral(" | grep versionName"));
    // grep exits 1 when nothing matched; anything else, or a word from adb on
    // standard error, means the TV was not asked.
    const bool answered = result.err.isEmpty() && (result.code == 0 || result.code == 1) && !result.timedOut;
    if (!answered) {
        const Outcome verdict = TvReadings::commandVerdict(result);
        co_return Result<std::optional<QString>>::failed(
            verdict.ok ? TextUtil::lastGraphemes(result.text(), 300) : verdict.message);
    }
    co_return Result<std::optional<QString>>::read(TvReadings::versionName(result.out));
}

QCoro::Task<Outcome> runInOrder(TvSession session, QStringList commands)
{
    for (const QString &command : commands) {
        const CmdResult result = co_await session.shell(command);
        if (const Outcome verdict = TvReadings::commandVerdict(result); !verdict.ok)
            co_return verdict;
    }
    co_return Outcome::success();
}

QCoro::Task<Outcome> runOne(TvSession session, QString command, QString failurePrefix, QString done)
{
    const CmdResult result = co_await session.shell(command);
    if (const Outcome verdict = TvReadings::commandVerdict(result); !verdict.ok)
        co_return verdict.led(failurePrefix);
    co_return Outcome::success(done);
}
