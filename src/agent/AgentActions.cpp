// The actions the agent can name, mapped onto the model's operations, each
// answered with one line for the chat.
#include "app/HelperModel.h"

#include "AgentReply.h"

using S = ModelState;
using AgentReply::integerArg;
using AgentReply::textArg;

namespace {

QString presetRequest(const QString &preset)
{
    if (preset == QLatin1String("multiplication"))
        return QStringLiteral("改成乘法口诀（2-9 的乘法）");
    if (preset == QLatin1String("english"))
        return QStringLiteral("改成三年级英语单词：看中文选英文");
    if (preset == QLatin1String("idioms"))
        return QStringLiteral("改成成语接龙");
    return QStringLiteral("把题目改成 100 以内加减法");
}

}

QStringList HelperModel::installedApps() const
{
    QStringList apps;
    if (StateRules::isKnownVersion(state_.installedVersion))
        apps.append(QStringLiteral("study"));
    if (StateRules::isKnownVersion(state_.ticaraVersion))
        apps.append(QStringLiteral("clock"));
    if (!state_.musicTracks.isEmpty())
        apps.append(QStringLiteral("music"));
    return apps;
}

QCoro::Task<QString> HelperModel::performAgentAction(QString name, QJsonObject args)
{
    if (name == QLatin1String("install_app")) {
        const QString app = textArg(args, "app").value_or(QStringLiteral("study"));
        if (app == QLatin1String("clock")) {
            co_await installTicara();
            if (!state_.errorText)
                co_await startClockOverlay();
            co_return state_.errorText ? QStringLiteral("翻页时钟没装成") : QStringLiteral("✅ 翻页时钟已装到电视");
        }
        if (app == QLatin1String("music")) {
            co_await install();
            if (!state_.errorText)
                co_await playMusic();
            co_return QStringLiteral("✅ 电视音乐已装好");
        }
        co_await installAll();
        co_return state_.errorText ? QStringLiteral("Brevant没有装完，电视可能没连上，检查连接后再试一次")
                                   : QStringLiteral("✅ Brevant已装到电视");
    }
    if (name == QLatin1String("uninstall_app")) {
        // Removing the clock must never take Brevant with it.
        if (textArg(args, "app") == QStringLiteral("clock")) {
            co_await uninstallTicara();
            co_return QStringLiteral("已卸载翻页时钟");
        }
        co_await uninstall();
        co_return QStringLiteral("已卸载");
    }
    if (name == QLatin1String("set_adblock")) {
        const QJsonValue enabled = args.value(QLatin1String("enabled"));
        if (enabled.isBool() && !enabled.toBool()) {
            co_await disableAdBlock();
            co_return QStringLiteral("已关闭广告拦截");
        }
        co_await enableAdBlock();
        co_return QStringLiteral("✅ 广告拦截已开启");
    }
    if (name == QLatin1String("set_screensaver")) {
        const QString kind = textArg(args, "kind").value_or(QStringLiteral("quiz"));
        if (kind == QLatin1String("clock")) {
            co_await setTicaraDream();
            co_return QStringLiteral("✅ 已设为翻页时钟屏保");
        }
        if (kind == QLatin1String("off")) {
            co_await disableScreensaver();
            co_return QStringLiteral("已关闭屏保");
        }
        co_await enableScreensaver();
        co_return QStringLiteral("✅ 已开启做题屏保");
    }
    if (name == QLatin1String("set_questions")) {
        const QString request = presetRequest(textArg(args, "preset").value_or(QString()));
        const qint64 target = integerArg(args, "target").value_or(8);
        const qint64 minutes = integerArg(args, "minutes").value_or(20);
        set(&S::requestText, request + QStringLiteral("，每次 ") + QString::number(target) + QStringLiteral(" 题，看 ")
                                 + QString::number(minutes) + QStringLiteral(" 分钟"));
        const quint64 before = generations_;
        co_await generate();
        if (generations_ == before || !state_.generated)
            co_return QStringLiteral("题目没生成出来，可能 AI 额度用完了");
        co_await pushConfig();
        co_return state_.errorText ? QStringLiteral("题目生成好了，但推送失败") : QStringLiteral("✅ 新题目已经推到电视");
    }
    if (name == QLatin1String("play_music")) {
        co_await playMusic();
        co_return QStringLiteral("✅ 电视开始放音乐");
    }
    if (name == QLatin1String("stop_music")) {
        co_await stopMusic();
        co_return QStringLiteral("已停止音乐");
    }
    if (name == QLatin1String("open_app")) {
        co_await launchApp();
        co_return QStringLiteral("已打开电视上的Brevant");
    }
    if (name == QLatin1String("get_status")) {
        const QStringList apps = installedApps();
        co_return QStringLiteral("电视状态：")
            + (state_.deviceSerial ? QStringLiteral("已连接 ") + state_.deviceName : QStringLiteral("没连上电视"))
            + QStringLiteral("；Android ") + QString::number(state_.androidSdk) + QStringLiteral("；")
            + (apps.isEmpty() ? QStringLiteral("还没装应用") : QStringLiteral("已装：") + apps.join(QStringLiteral("、")));
    }
    co_return QString();
}
