// Music on the TV: copy files into Brevant's music folder, list, play, stop, clear.
#include "app/HelperModel.h"

#include <QFileInfo>

#include "tvlink/TvContract.h"
#include "tvlink/TvReadings.h"

using S = ModelState;

namespace {
const QString kStartPlayer = QStringLiteral("am start -n com.tv.brevant/.MusicActivity");
}

QString HelperModel::musicDir() { return QString::fromLatin1(Tv::Brevant::musicDir); }

QCoro::Task<> HelperModel::chooseAndPushMusic()
{
    if (!requireDevice())
        co_return;
    if (!musicChooser_)
        co_return;
    const std::optional<QList<QUrl>> chosen = co_await musicChooser_();
    if (chosen)
        co_await pushMusic(*chosen);
}

QCoro::Task<> HelperModel::pushMusic(QList<QUrl> urls)
{
    if (!requireDevice())
        co_return;
    set(&S::musicBusy, true);
    co_await shell(QStringLiteral("mkdir -p ") + musicDir());

    int pushed = 0;
    for (const QUrl &url : urls) {
        const QString localPath = url.isLocalFile() ? url.toLocalFile() : url.toString();
        const QString name = QFileInfo(localPath).fileName();
        set(&S::busyMessage, QStringLiteral("正在推送 ") + name + QStringLiteral("…"));
        // The name travels as its own argument: no shell on either side sees it.
        const QStringList args = target({QStringLiteral("push"), localPath, musicDir() + QLatin1Char('/') + name});
        const CmdResult result = co_await adb(args, 180, false);
        if (result.code != 0) {
            log(LogKind::error, QStringLiteral("推送失败：") + name + QStringLiteral(" — ") + result.text());
        } else {
            ++pushed;
            log(LogKind::ok, QStringLiteral("已推送：") + name);
        }
    }
    set(&S::busyMessage, QString());
    co_await refreshMusicList();
    if (pushed == 0) {
        set(&S::musicBusy, false);
        co_return;
    }
    set(&S::toast, QStringLiteral("已推送 ") + QString::number(pushed) + QStringLiteral(" 首，正在电视上播放"));
    co_await playMusic();
    set(&S::musicBusy, false);
}

QCoro::Task<> HelperModel::playMusic()
{
    if (!requireDevice())
        co_return;
    const QString t = (co_await shell(kStartPlayer)).text();
    if (t.contains(QLatin1String("Error")))
        set(&S::errorText, QStringLiteral("启动播放器失败：") + t);
    else
        set(&S::toast, QStringLiteral("电视开始播放音乐"));
}

QCoro::Task<> HelperModel::stopMusic()
{
    if (!state_.deviceSerial)
        co_return;
    co_await shell(QStringLiteral("am start -n ") + QLatin1String(Tv::Brevant::mainActivity));
    set(&S::toast, QStringLiteral("已停止，回到做题界面"));
}

QCoro::Task<> HelperModel::clearMusic()
{
    if (!requireDevice())
        co_return;
    co_await shell(QStringLiteral("rm -f ") + musicDir() + QStringLiteral("/*"));
    co_await refreshMusicList();
    set(&S::toast, QStringLiteral("已清空电视上的音乐"));
}

QCoro::Task<> HelperModel::refreshMusicList()
{
    if (!state_.deviceSerial)
        co_return;
    const CmdResult listing = co_await shell(QStringLiteral("ls -1 ") + musicDir() + QStringLiteral(" 2>/dev/null"));
    set(&S::musicTracks, TvReadings::trackNames(listing.text()));
}
