#include "TvMusic.h"

#include <QFileInfo>

#include "tvlink/TvContract.h"
#include "tvlink/TvReadings.h"

namespace TvMusic {

QString folder() { return QString::fromLatin1(Tv::Brevant::musicDir); }

QCoro::Task<Result<QStringList>> list(TvSession tv)
{
    const CmdResult listing = co_await tv.shell(QStringLiteral("ls -1 ") + folder() + QStringLiteral(" 2>/dev/null"));
    // ls exits 1 for a folder not made yet: that is an empty folder, not a failure.
    if (const Outcome reached = TvReadings::readVerdict(listing); !reached.ok)
        co_return Result<QStringList>{reached, std::nullopt};
    co_return Result<QStringList>::read(TvReadings::trackNames(listing.out));
}

QCoro::Task<Result<QStringList>> push(TvSession tv, QList<QUrl> urls)
{
    if (urls.isEmpty())
        co_return Result<QStringList>{Outcome::failure(), std::nullopt};
    co_await tv.shell(QStringLiteral("mkdir -p ") + folder());
    int count = 0;
    Outcome lastFailure;
    for (const QUrl &url : urls) {
        const QString localPath = url.isLocalFile() ? url.toLocalFile() : url.toString();
        const QString name = QFileInfo(localPath).fileName();
        tv.busy(QStringLiteral("正在推送 ") + name + QStringLiteral("…"));
        // The name travels as its own argument: no shell on either side sees it.
        const QStringList args{QStringLiteral("push"), localPath, folder() + QLatin1Char('/') + name};
        const CmdResult result =
            co_await tv.adb(tv.target(args), 180, false);
        if (const Outcome pushed = TvReadings::pushVerdict(result); !pushed.ok) {
            lastFailure = pushed;
            tv.log(LogKind::error, QStringLiteral("推送失败：") + name + QStringLiteral("（") + pushed.message + QStringLiteral("）"));
            tv.logDetail(LogKind::warn, result.text());
        } else {
            ++count;
            tv.log(LogKind::ok, QStringLiteral("已推送：") + name);
        }
    }
    tv.busy(QString());
    const Result<QStringList> after = co_await list(tv);
    // None arrived: why the last one did not, for the parent (each file's own answer is in the run log).
    if (count == 0)
        co_return Result<QStringList>{lastFailure.led(QStringLiteral("音乐没有推到电视：")), after.value};
    co_return Result<QStringList>{Outcome::success(QStringLiteral("已推送 ") + QString::number(count) + QStringLiteral(" 首")),
                                  after.value};
}

QCoro::Task<Outcome> play(TvSession tv)
{
    return runOne(tv, QStringLiteral("am start -n ") + QLatin1String(Tv::Brevant::musicActivity),
                  QStringLiteral("启动播放器失败："), QStringLiteral("电视开始播放音乐"));
}

QCoro::Task<Outcome> stop(TvSession tv)
{
    return runOne(tv, QStringLiteral("am start -n ") + QLatin1String(Tv::Brevant::mainActivity),
                  QStringLiteral("停止音乐失败："), QStringLiteral("已停止，回到做题界面"));
}

QCoro::Task<Result<QStringList>> clear(TvSession tv)
{
    const QString failed = QStringLiteral("清空音乐失败：");
    const CmdResult removed = co_await tv.shell(QStringLiteral("rm -f ") + folder() + QStringLiteral("/*"));
    const Result<QStringList> after = co_await list(tv);
    if (const Outcome verdict = TvReadings::commandVerdict(removed); !verdict.ok)
        co_return Result<QStringList>{verdict.led(failed), after.value};
    if (!after.value)
        co_return Result<QStringList>{after.outcome.led(failed), std::nullopt};
    if (!after.value->isEmpty())
        co_return Result<QStringList>{Outcome::failure(QStringLiteral("清空音乐没生效：电视上还有 ")
                                                      + QString::number(after.value->size()) + QStringLiteral(" 首")),
                                     after.value};
    co_return Result<QStringList>{Outcome::success(QStringLiteral("已清空电视上的音乐")), after.value};
}

}
