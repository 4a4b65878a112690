#include "TvMusic.h"

#include <QFileInfo>

#include "tvlink/TvContract.h"
#include "tvlink/TvReadings.h"

namespace TvMusic {

QString folder() { return QString::fromLatin1(Tv::Brevant::musicDir); }

QCoro::Task<QStringList> list(TvSession tv)
{
    const CmdResult listing = co_await tv.shell(QStringLiteral("ls -1 ") + folder() + QStringLiteral(" 2>/dev/null"));
    co_return TvReadings::trackNames(listing.text());
}

QCoro::Task<Pushed> push(TvSession tv, QList<QUrl> urls)
{
    co_await tv.shell(QStringLiteral("mkdir -p ") + folder());
    Pushed pushed;
    for (const QUrl &url : urls) {
        const QString localPath = url.isLocalFile() ? url.toLocalFile() : url.toString();
        const QString name = QFileInfo(localPath).fileName();
        tv.busy(QStringLiteral("正在推送 ") + name + QStringLiteral("…"));
        // The name travels as its own argument: no shell on either side sees it.
        const QStringList args{QStringLiteral("push"), localPath, folder() + QLatin1Char('/') + name};
        const CmdResult result =
            co_await tv.adb(tv.target(args), 180, false);
        if (result.code != 0) {
            tv.log(LogKind::error, QStringLiteral("推送失败：") + name + QStringLiteral(" — ") + result.text());
        } else {
            ++pushed.count;
            tv.log(LogKind::ok, QStringLiteral("已推送：") + name);
        }
    }
    tv.busy(QString());
    pushed.tracks = co_await list(tv);
    co_return pushed;
}

QCoro::Task<Outcome> play(TvSession tv)
{
    const QString t = (co_await tv.shell(QStringLiteral("am start -n ") + QLatin1String(Tv::Brevant::musicActivity))).text();
    if (t.contains(QLatin1String("Error")))
        co_return Outcome::failure(QStringLiteral("启动播放器失败：") + t);
    co_return Outcome::success(QStringLiteral("电视开始播放音乐"));
}

QCoro::Task<Outcome> stop(TvSession tv)
{
    co_await tv.shell(QStringLiteral("am start -n ") + QLatin1String(Tv::Brevant::mainActivity));
    co_return Outcome::success(QStringLiteral("已停止，回到做题界面"));
}

QCoro::Task<QStringList> clear(TvSession tv)
{
    co_await tv.shell(QStringLiteral("rm -f ") + folder() + QStringLiteral("/*"));
    co_return co_await list(tv);
}

}
