#include "FreeStorage.h"

#include "tvlink/TvReadings.h"

namespace FreeStorage {

QCoro::Task<Result<qint64>> read(TvSession tv)
{
    const CmdResult df = co_await tv.shell(QStringLiteral("df /data"));
    if (const Outcome answered = TvReadings::readVerdict(df); !answered.ok)
        co_return Result<qint64>{answered, std::nullopt};
    const std::optional<qint64> free = TvReadings::freeKilobytes(df.out, QStringLiteral("/data"));
    if (!free)
        co_return Result<qint64>::failed(QStringLiteral("电视没说还剩多少空间"));
    co_return Result<qint64>::read(*free);
}

}
