#include "AgentActions.h"

#include "AgentReply.h"
#include "app/HelperModel.h"

using AgentReply::integerArg;
using AgentReply::textArg;

namespace AgentActions {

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

QCoro::Task<QString> installApp(HelperModel &model, QString app)
{
    if (app == QLatin1String("clock")) {
        Outcome done = co_await model.installTicara();
        if (done.ok)
            done = co_await model.startClockOverlay();
        co_return done.ok ? QStringLiteral("✅ 翻页时钟已装到电视") : QStringLiteral("翻页时钟没装成");
    }
    if (app == QLatin1String("music")) {
        if ((co_await model.install()).ok)
            co_await model.playMusic();
        co_return QStringLiteral("✅ 电视音乐已装好");
    }
    const Outcome done = co_await model.installAll();
    co_return done.ok ? QStringLiteral("✅ Brevant已装到电视")
                      : QStringLiteral("Brevant没有装完，电视可能没连上，检查连接后再试一次");
}

QCoro::Task<QString> setQuestions(HelperModel &model, QJsonObject args)
{
    const QString request = presetRequest(textArg(args, "preset").value_or(QString()));
    const qint64 target = integerArg(args, "target").value_or(8);
    const qint64 minutes = integerArg(args, "minutes").value_or(20);
    model.set(&ModelState::requestText, request + QStringLiteral("，每次 ") + QString::number(target)
                                            + QStringLiteral(" 题，看 ") + QString::number(minutes) + QStringLiteral(" 分钟"));
    if (!(co_await model.generate()).ok || !model.state().generated)
        co_return QStringLiteral("题目没生成出来，可能 AI 额度用完了");
    const Outcome pushed = co_await model.pushConfig();
    co_return pushed.ok ? QStringLiteral("✅ 新题目已经推到电视") : QStringLiteral("题目生成好了，但推送失败");
}

QString statusLine(const HelperModel &model)
{
    const ModelState &s = model.state();
    const QStringList apps = model.installedApps();
    return QStringLiteral("电视状态：")
        + (s.deviceSerial ? QStringLiteral("已连接 ") + s.deviceName : QStringLiteral("没连上电视"))
        + QStringLiteral("；Android ") + QString::number(s.androidSdk) + QStringLiteral("；")
        + (apps.isEmpty() ? QStringLiteral("还没装应用") : QStringLiteral("已装：") + apps.join(QStringLiteral("、")));
}

}

QCoro::Task<QString> perform(HelperModel &model, QString name, QJsonObject args)
{
    if (name == QLatin1String("install_app"))
        co_return co_await installApp(model, textArg(args, "app").value_or(QStringLiteral("study")));
    if (name == QLatin1String("uninstall_app")) {
        // Removing the clock must never take Brevant with it.
        if (textArg(args, "app") == QStringLiteral("clock")) {
            co_await model.uninstallTicara();
            co_return QStringLiteral("已卸载翻页时钟");
        }
        co_await model.uninstall();
        co_return QStringLiteral("已卸载");
    }
    if (name == QLatin1String("set_adblock")) {
        const QJsonValue enabled = args.value(QLatin1String("enabled"));
        if (enabled.isBool() && !enabled.toBool()) {
            co_await model.disableAdBlock();
            co_return QStringLiteral("已关闭广告拦截");
        }
        co_await model.enableAdBlock();
        co_return QStringLiteral("✅ 广告拦截已开启");
    }
    if (name == QLatin1String("set_screensaver")) {
        const QString kind = textArg(args, "kind").value_or(QStringLiteral("quiz"));
        if (kind == QLatin1String("clock")) {
            co_await model.setTicaraDream();
            co_return QStringLiteral("✅ 已设为翻页时钟屏保");
        }
        if (kind == QLatin1String("off")) {
            co_await model.disableScreensaver();
            co_return QStringLiteral("已关闭屏保");
        }
        co_await model.enableScreensaver();
        co_return QStringLiteral("✅ 已开启做题屏保");
    }
    if (name == QLatin1String("set_questions"))
        co_return co_await setQuestions(model, args);
    if (name == QLatin1String("play_music")) {
        co_await model.playMusic();
        co_return QStringLiteral("✅ 电视开始放音乐");
    }
    if (name == QLatin1String("stop_music")) {
        co_await model.stopMusic();
        co_return QStringLiteral("已停止音乐");
    }
    if (name == QLatin1String("open_app")) {
        co_await model.launchApp();
        co_return QStringLiteral("已打开电视上的Brevant");
    }
    if (name == QLatin1String("get_status"))
        co_return statusLine(model);
    co_return QString();
}

}
