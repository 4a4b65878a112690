#include "AgentActions.h"

#include "AgentReply.h"
#include "app/HelperModel.h"
#include "quiz/AiOperations.h"

#include <functional>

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

// Why an action did not happen, for its chat line: the TV being away, or the
// operation's own message without its "…失败：" lead.
QString reasonOf(const Outcome &outcome, bool hadTv)
{
    if (!hadTv)
        return QStringLiteral("电视没连上");
    QString message = outcome.message;
    const qsizetype lead = message.indexOf(QStringLiteral("失败："));
    if (lead >= 0 && lead < 16)
        message = message.mid(lead + 3);
    message = TextUtil::trimBlanksAndLineBreaks(message);
    return message.isEmpty() ? QStringLiteral("没有成功") : message;
}

// Runs one operation and answers with `done` or, when it did not happen,
// "❌ " + `notDone` + "：" + why.
QCoro::Task<QString> answer(HelperModel &model, std::function<QCoro::Task<Outcome>()> run, QString done, QString notDone)
{
    const bool hadTv = model.state().deviceSerial.has_value();
    const Outcome outcome = co_await run();
    co_return outcome.ok ? done : QStringLiteral("❌ ") + notDone + QStringLiteral("：") + reasonOf(outcome, hadTv);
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
        const bool hadTv = model.state().deviceSerial.has_value();
        Outcome done = co_await model.install();
        if (done.ok)
            done = co_await model.playMusic();
        co_return done.ok ? QStringLiteral("✅ 电视音乐已装好")
                          : QStringLiteral("❌ 电视音乐没装好：") + reasonOf(done, hadTv);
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
    const Outcome written = co_await model.generate();
    if (!written.ok || !model.state().generated) {
        // Only a missing key or credit is blamed on the credit; a time-out says so.
        if (written.message.isEmpty() || AiOperations::isAboutKeyOrCredit(written.message))
            co_return QStringLiteral("题目没生成出来，可能 AI 额度用完了");
        co_return QStringLiteral("❌ 题目没生成出来：") + written.message;
    }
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
    HelperModel *m = &model;
    if (name == QLatin1String("install_app"))
        co_return co_await installApp(model, textArg(args, "app").value_or(QStringLiteral("study")));
    if (name == QLatin1String("uninstall_app")) {
        const std::optional<QString> app = textArg(args, "app");
        // Only a clear "study" (or nothing) removes the child lock; a typo never does.
        if (app == QStringLiteral("clock"))
            co_return co_await answer(model, [m] { return m->uninstallTicara(); }, QStringLiteral("已卸载翻页时钟"),
                                      QStringLiteral("翻页时钟没卸载成"));
        if (app && *app != QLatin1String("study"))
            co_return QStringLiteral("❌ 不认识要卸载的应用「") + *app + QStringLiteral("」，什么都没有卸载");
        co_return co_await answer(model, [m] { return m->uninstall(); }, QStringLiteral("已卸载"),
                                  QStringLiteral("Brevant没卸载成"));
    }
    if (name == QLatin1String("set_adblock")) {
        const QJsonValue enabled = args.value(QLatin1String("enabled"));
        if (enabled.isBool() && !enabled.toBool())
            co_return co_await answer(model, [m] { return m->disableAdBlock(); }, QStringLiteral("已关闭广告拦截"),
                                      QStringLiteral("广告拦截没关成"));
        co_return co_await answer(model, [m] { return m->enableAdBlock(); }, QStringLiteral("✅ 广告拦截已开启"),
                                  QStringLiteral("广告拦截没开成"));
    }
    if (name == QLatin1String("set_screensaver")) {
        const QString kind = textArg(args, "kind").value_or(QStringLiteral("quiz"));
        if (kind == QLatin1String("clock"))
            co_return co_await answer(model, [m] { return m->setTicaraDream(); }, QStringLiteral("✅ 已设为翻页时钟屏保"),
                                      QStringLiteral("翻页时钟屏保没设成"));
        if (kind == QLatin1String("off"))
            co_return co_await answer(model, [m] { return m->disableScreensaver(); }, QStringLiteral("已关闭屏保"),
                                      QStringLiteral("屏保没关成"));
        co_return co_await answer(model, [m] { return m->enableScreensaver(); }, QStringLiteral("✅ 已开启做题屏保"),
                                  QStringLiteral("做题屏保没开成"));
    }
    if (name == QLatin1String("set_questions"))
        co_return co_await setQuestions(model, args);
    if (name == QLatin1String("play_music"))
        co_return co_await answer(model, [m] { return m->playMusic(); }, QStringLiteral("✅ 电视开始放音乐"),
                                  QStringLiteral("音乐没放成"));
    if (name == QLatin1String("stop_music"))
        co_return co_await answer(model, [m] { return m->stopMusic(); }, QStringLiteral("已停止音乐"),
                                  QStringLiteral("音乐没停成"));
    if (name == QLatin1String("open_app"))
        co_return co_await answer(model, [m] { return m->launchApp(); }, QStringLiteral("已打开电视上的Brevant"),
                                  QStringLiteral("Brevant没打开"));
    if (name == QLatin1String("get_status"))
        co_return statusLine(model);
    co_return QString();
}

}
