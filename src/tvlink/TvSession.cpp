#include "TvSession.h"

#include "TvReadings.h"
#include "app/TextUtil.h"

QCoro::Task<PackageVersionRead> readPackageVersion(TvSession session, QString package)
{
    const CmdResult result =
        co_await session.shell(QStringLiteral("dumpsys package ") + package + QStringLiteral(" | grep versionName"));
    PackageVersionRead read;
    // grep exits 1 when nothing matched; anything else, or a word from adb on
    // standard error, means the TV was not asked.
    read.answered = result.err.isEmpty() && (result.code == 0 || result.code == 1) && !result.timedOut;
    if (!read.answered)
        read.failure = TvReadings::commandFailure(result).value_or(TextUtil::lastGraphemes(result.text(), 300));
    read.version = TvReadings::versionName(result.out);
    co_return read;
}

QCoro::Task<std::optional<QString>> runInOrder(TvSession session, QStringList commands)
{
    for (const QString &command : commands) {
        const CmdResult result = co_await session.shell(command);
        if (const auto failure = TvReadings::commandFailure(result))
            co_return failure;
    }
    co_return std::nullopt;
}

QCoro::Task<Outcome> runOne(TvSession session, QString command, QString failurePrefix, QString done)
{
    const CmdResult result = co_await session.shell(command);
    if (const auto failure = TvReadings::commandFailure(result))
        co_return Outcome::failure(failurePrefix + *failure);
    co_return Outcome::success(done);
}
