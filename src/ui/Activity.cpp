#include "Activity.h"

namespace Activity {

std::optional<Running> current(const ModelState &s)
{
    if (s.updating)
        return Running{s.updateProgress.isEmpty() ? QStringLiteral("正在下载新版…") : QStringLiteral("正在下载新版 ") + s.updateProgress,
                       Stop::update};
    if (s.generating)
        return Running{QStringLiteral("AI 正在出题…"), Stop::generation};
    if (s.agentBusy)
        return s.agentActionHint.isEmpty() ? Running{QStringLiteral("助手正在想…"), Stop::agent}
                                           : Running{QStringLiteral("助手正在操作电视…"), Stop::tv};
    if (s.connecting)
        return Running{s.busyMessage.isEmpty() ? QStringLiteral("正在连接电视…") : s.busyMessage, Stop::connect};
    if (!s.busyMessage.isEmpty())
        return Running{s.busyMessage, s.scanning || s.balanceQuerying ? Stop::none : Stop::tv};
    const struct {
        bool up;
        const char *text;
        Stop stop;
    } flags[] = {
        {s.installing, "正在安装到电视…", Stop::tv},
        {s.adBusy, "正在设置广告拦截…", Stop::tv},
        {s.screensaverBusy, "正在设置屏保…", Stop::tv},
        {s.ticaraBusy, "正在处理翻页时钟…", Stop::tv},
        {s.musicBusy, "正在处理电视上的音乐…", Stop::tv},
        {s.pushing, "正在把题目推到电视…", Stop::tv},
        {s.scanning, "正在扫描局域网里的电视…", Stop::none},
        {s.balanceQuerying, "正在查询 AI 额度…", Stop::none},
    };
    for (const auto &f : flags)
        if (f.up)
            return Running{QString::fromUtf8(f.text), f.stop};
    return std::nullopt;
}

QString withElapsed(const QString &text, qint64 elapsedMs)
{
    if (elapsedMs < 1000)
        return text;
    return text + QStringLiteral("（") + QString::number(elapsedMs / 1000) + QStringLiteral(" 秒）");
}

}
