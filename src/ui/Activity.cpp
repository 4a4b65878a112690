#include "Activity.h"

#include <QRegularExpression>

namespace Activity {

namespace {

// "（还有 2 件在排队）" when orders wait behind the one running.
QString waitingText(const ModelState &s)
{
    if (s.tvOrdersWaiting < 1)
        return QString();
    return QStringLiteral("（还有 ") + QString::number(s.tvOrdersWaiting) + QStringLiteral(" 件在排队）");
}

}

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
        return Running{(action.isEmpty() ? QStringLiteral("助手正在操作电视…") : QStringLiteral("助手正在") + action + QStringLiteral("…"))
                           + waitingText(s),
                       Stop::tv};
    }
    if (!s.waitingForAllow.isEmpty())
        return std::nullopt; // the 允许 banner says it, with its own 取消
    if (s.connecting)
        return Running{s.busyMessage.isEmpty() ? QStringLiteral("正在连接电视…") : s.busyMessage, Stop::connect};
    const bool notTv = s.scanning || s.balanceQuerying;
    if (!s.busyMessage.isEmpty())
        return Running{s.busyMessage + (notTv ? QString() : waitingText(s)), notTv ? Stop::none : Stop::tv};
    // The order running on the TV, in its own words, and which TV when it is not the one shown.
    if (!s.tvOrderDoing.isEmpty())
        return Running{(s.tvOrderSerial && s.tvOrderSerial != s.deviceSerial ? QStringLiteral("电视 ") + *s.tvOrderSerial + QStringLiteral("：")
                                                                           : QString())
                           + s.tvOrderDoing + waitingText(s),
                       Stop::tv};
    if (s.scanning)
        return Running{QStringLiteral("正在扫描局域网里的电视…"), Stop::none};
    if (s.balanceQuerying)
        return Running{QStringLiteral("正在查询 AI 额度…"), Stop::none};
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
