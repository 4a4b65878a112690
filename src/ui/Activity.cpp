#include "Activity.h"

#include <QRegularExpression>

namespace Activity {

std::optional<Running> current(const ModelState &s)
{
    if (s.updating)
        return Running{s.updateProgress.isEmpty() ? QStringLiteral("正在下载新版…") : QStringLiteral("正在下载新版 ") + s.updateProgress,
                       Stop::update};
    if (s.generating)
        return Running{QStringLiteral("AI 正在出题…"), Stop::generation};
    if (s.agentBusy) {
        if (s.agentActionHint.isEmpty())
            return Running{QStringLiteral("助手正在想…"), Stop::agent};
        const QString action = agentAction(s.agentActionHint);
        return Running{action.isEmpty() ? QStringLiteral("助手正在操作电视…") : QStringLiteral("助手正在") + action + QStringLiteral("…"),
                       Stop::tv};
    }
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

QString agentAction(const QString &hint)
{
    static const QRegularExpression id(QStringLiteral("^[A-Za-z_]+$"));
    QString action = hint.trimmed();
    if (id.match(action).hasMatch())
        return QString();
    // Said in full already ("正在开启广告拦截…"): the action alone.
    if (action.startsWith(QStringLiteral("正在")))
        action.remove(0, 2);
    while (action.endsWith(QStringLiteral("…")) || action.endsWith(QLatin1Char('.')))
        action.chop(1);
    return action.trimmed();
}

QString withElapsed(const QString &text, qint64 elapsedMs)
{
    if (elapsedMs < 1000)
        return text;
    return text + QStringLiteral("（") + QString::number(elapsedMs / 1000) + QStringLiteral(" 秒）");
}

}
