#include "TvNow.h"

#include "tvlink/TvReadings.h"

namespace TvNow {

namespace {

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
        return QStringLiteral("电视的私人 DNS 是 ") + tv.dnsSpecifier;
    return QStringLiteral("电视上广告拦截是关着的");
}

QString screensaver(const TvFields &tv)
{
    return tv.screensaverOn ? QStringLiteral("电视的屏保是开着的") : QStringLiteral("电视的屏保是关着的");
}

QString clock(const TvFields &tv)
{
    if (!tv.ticaraVersion.isRead())
        return QStringLiteral("电视上的翻页时钟没读到");
    if (tv.ticaraVersion.isAbsent())
        return QStringLiteral("电视上没有翻页时钟");
    return tv.clockOverlayRunning ? QStringLiteral("翻页时钟已装，正显示在屏幕上")
                                  : QStringLiteral("翻页时钟已装，没在屏幕上");
}

QString music(const TvFields &tv)
{
    return tv.musicTracks.isEmpty() ? QStringLiteral("电视上没有歌")
                                    : QStringLiteral("电视上有 ") + QString::number(tv.musicTracks.size()) + QStringLiteral(" 首歌");
}

}

QString after(TvAction action, const TvFields &tv)
{
    switch (action) {
    case TvAction::installStudy:
    case TvAction::setUpStudy:
    case TvAction::installAndSetUpStudy:
    case TvAction::uninstallStudy:
    case TvAction::restoreOriginals:
    case TvAction::launchStudy:
    case TvAction::questionsPush:
    case TvAction::questionsReset:
        return brevant(tv);
    case TvAction::adBlockOn:
    case TvAction::adBlockOff:
        return adBlock(tv);
    case TvAction::quizScreensaverOn:
    case TvAction::quizScreensaverOff:
        return screensaver(tv);
    case TvAction::clockInstall:
    case TvAction::clockShow:
    case TvAction::clockHide:
    case TvAction::clockAsScreensaver:
    case TvAction::clockUninstall:
        return clock(tv) + QStringLiteral("；") + screensaver(tv);
    case TvAction::musicPlay:
    case TvAction::musicStop:
    case TvAction::musicClear:
        return music(tv);
    }
    return {};
}

std::optional<QString> halfDone(TvAction action, const TvFields &before, const TvFields &tv)
{
    switch (action) {
    case TvAction::installAndSetUpStudy:
    case TvAction::setUpStudy:
        if (tv.installedVersion.isPresent() && tv.homeTaken == false)
            return QStringLiteral("上次设置 Brevant 没做完：Brevant 已装好，还没设为电视的桌面。");
        return std::nullopt;
    case TvAction::adBlockOn:
        if (tv.dnsMode == QStringLiteral("hostname") && !TvReadings::adBlockActive(tv.dnsMode, tv.dnsSpecifier)
            && !(before.dnsMode == tv.dnsMode && before.dnsSpecifier == tv.dnsSpecifier))
            return QStringLiteral("上次开启广告拦截没做完：电视的私人 DNS 已改成指定主机，但主机不是拦截广告的那个")
                + (tv.dnsSpecifier.isEmpty() ? QString() : QStringLiteral("（现在是 ") + tv.dnsSpecifier + QStringLiteral("）"))
                + QStringLiteral("，电视可能上不了网。");
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

}
