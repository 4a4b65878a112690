#include "TvSession.h"

#include "TvReadings.h"

QCoro::Task<PackageVersionRead> readPackageVersion(TvSession session, QString package)
{
    const CmdResult result =
        co_await session.shell(QStringLiteral("dumpsys package ") + package + QStringLiteral(" | grep versionName"));
    PackageVersionRead read;
    // grep exits 1 when nothing matched; anything else, or a word from adb on
    // standard error, means the TV was not asked.
    read.answered = result.err.isEmpty() && (result.code == 0 || result.code == 1);
    read.version = TvReadings::versionName(result.out);
    co_return read;
}
