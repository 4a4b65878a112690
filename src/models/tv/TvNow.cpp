#include "TvNow.h"

#include "core/TextUtil.h"
#include "tvlink/TvReadings.h"

namespace TvNow {

QString brevant(const TvFields &tv)
{
    if (!tv.installedVersion.isRead())
        return QStringLiteral("电视上的 Brevant 没读到");
    if (tv.installedVersion.isAbsent())
        return QStringLiteral("电视上没有 Brevant");
    QString text = QStringLiteral("电视上有 Brevant ") + tv.installedVersion.version;
    if (tv.homeTaken)
        text += *tv.homeTaken ? QStringLiteral("，已设为桌面") : QStringLiteral("，还没设为桌面");
    return text;
}

QString adBlock(const TvFields &tv)
{
    if (!tv.dnsMode)
        return QStringLiteral("电视的私人 DNS 没读到");
    if (TvReadings::adBlockActive(tv.dnsMode, tv.dnsSpecifier))
        return QStringLiteral("电视上广告拦截是开着的");
    if (tv.dnsMode == QStringLiteral("hostname"))
        return tv.dnsSpecifier.isEmpty() ? QStringLiteral("电视的私人 DNS 设成了指定主机，但没有填主机名")
                                         : QStringLiteral("电视的私人 DNS 是 ") + TextUtil::firstGraphemes(tv.dnsSpecifier, 64);
    return QStringLiteral("电视上广告拦截是关着的");
}

QString screensaver(const TvFields &tv)
{
    return tv.screensaverOn ? QStringLiteral("电视的屏保是开着的") : QStringLiteral("电视的屏保是关着的");
}

namespace {
QString clockAlone(const TvFields &tv)
{
    if (!tv.ticaraVersion.isRead())
        return QStringLiteral("电视上的翻页时钟没读到");
    if (tv.ticaraVersion.isAbsent())
        return QStringLiteral("电视上没有翻页时钟");
    return tv.clockOverlayRunning ? QStringLiteral("翻页时钟已装，正显示在屏幕上")
                                  : QStringLiteral("翻页时钟已装，没在屏幕上");
}
}

QString clock(const TvFields &tv) { return clockAlone(tv) + QStringLiteral("；") + screensaver(tv); }

QString music(const TvFields &tv)
{
    return tv.musicTracks.isEmpty() ? QStringLiteral("电视上没有歌")
                                    : QStringLiteral("电视上有 ") + QString::number(tv.musicTracks.size()) + QStringLiteral(" 首歌");
}

}
