#include "AndroidVersion.h"

#include "tvlink/TvContract.h"
#include "tvlink/TvReadings.h"

namespace AndroidVersion {

QCoro::Task<Result<QString>> read(TvSession tv)
{
    const CmdResult release = co_await tv.shell(QStringLiteral("getprop ") + QLatin1String(Tv::releaseProperty));
    if (const Outcome answered = TvReadings::readVerdict(release); !answered.ok)
        co_return Result<QString>{answered, std::nullopt};
    co_return Result<QString>::read(TvReadings::androidRelease(release.out));
}

}
