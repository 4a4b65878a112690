#include "AgentActionTable.h"

#include <QHash>

#include "agent/AgentReply.h"
#include "core/TextUtil.h"
#include "models/ai/AiModel.h"
#include "models/board/StateBoard.h"
#include "models/tv/TvFeaturesModel.h"
#include "quiz/AiOperations.h"

using AgentReply::integerArg;
using AgentReply::textArg;

namespace AgentActionTable {

namespace {

// Runs one operation on the order's TV (without one, the operation's own
// "先连接电视" is shown).
QCoro::Task<Outcome> onTv(AgentOrder &order, TvAction action)
{
    if (order.session)
        return order.tv.runOn(*order.session, action);
    return order.tv.run(action);
}

QString reasonOf(const Outcome &outcome, bool hadTv);

// Two steps as one order on the TV; when the first happened and the second
// did not, the line says both: `partly` and why.
QCoro::Task<Outcome> twoSteps(TvSteps steps, TvAction first, TvAction then, QString partly)
{
    const Outcome done = co_await steps.run(first);
    if (!done.ok || !steps.alive())
        co_return done;
    const Outcome second = co_await steps.run(then);
    if (second.ok || second.cancelled)
        co_return second;
    co_return Outcome::partlyDone(partly + reasonOf(second, true));
}

QCoro::Task<Outcome> inTurnOnTv(AgentOrder &order, TvAction first, TvAction then, QString doing, QString partly)
{
    if (!order.session)
        return order.tv.run(first); // says "先连接电视"
    TvOrder both{{first, then}, std::move(doing), [first, then, partly](TvSteps steps) {
                     return twoSteps(std::move(steps), first, then, partly);
                 }};
    return order.tv.order(*order.session, std::move(both));
}

// Two operations, the second only when the first happened.
std::function<QCoro::Task<Outcome>(AgentOrder &)> inTurn(TvAction first, TvAction then, QString doing, QString partly)
{
    return [first, then, doing, partly](AgentOrder &order) { return inTurnOnTv(order, first, then, doing, partly); };
}

AgentStep tvStep(QString doing, TvAction action, QString done, QString notDone)
{
    return AgentStep{std::move(doing), [action](AgentOrder &order) { return onTv(order, action); }, std::move(done),
                     std::move(notDone)};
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

QCoro::Task<AgentLine> writeThenPush(AgentOrder &order, QString wanted)
{
    order.board.set(&ModelState::requestText, wanted);
    const QPointer<StateBoard> alive(&order.board);
    const Outcome written = co_await order.ai.generate();
    if (!alive)
        co_return AgentLine{QString(), false};
    if (!written.ok || !order.board.state().generated) {
        // No key, a used-up credit and everything else each said as it is.
        if (written.why == Outcome::Why::noCredit)
            co_return AgentLine{QStringLiteral("❌ 题目没生成出来：AI 额度用完了，充值后再说一次。"), false};
        co_return AgentLine{QStringLiteral("❌ 题目没生成出来：") + (written.message.isEmpty() ? QStringLiteral("没有成功") : written.message),
                            false};
    }
    const Outcome pushed = co_await onTv(order, TvAction::questionsPush);
    if (pushed.ok)
        co_return AgentLine{QStringLiteral("✅ 新题目已经推到电视"), true};
    co_return AgentLine{QStringLiteral("题目生成好了，但推送失败"), false};
}

// The AI writes the questions, then they go to the order's TV.
AgentStep setQuestions(const QJsonObject &args)
{
    const QString request = presetRequest(textArg(args, "preset").value_or(QString()));
    const qint64 target = integerArg(args, "target").value_or(8);
    const qint64 minutes = integerArg(args, "minutes").value_or(20);
    const QString wanted = request + QStringLiteral("，每次 ") + QString::number(target) + QStringLiteral(" 题，看 ")
        + QString::number(minutes) + QStringLiteral(" 分钟");
    AgentStep step;
    step.doing = QStringLiteral("正在出题并推送到电视…");
    step.talk = [wanted](AgentOrder &order) { return writeThenPush(order, wanted); };
    return step;
}

// The TV's apps and Android version in the parent's words ("Android 11；已装：Brevant、翻页时钟").
AgentLine statusLine(const AgentOrder &order)
{
    const ModelState &s = order.board.state();
    if (!s.deviceSerial)
        return AgentLine{QStringLiteral("电视状态：没连上电视"), true};
    static const QHash<QString, QString> appNames{{QStringLiteral("study"), QStringLiteral("Brevant")},
                                                  {QStringLiteral("clock"), QStringLiteral("翻页时钟")}};
    QStringList apps;
    for (const QString &app : StateRules::installedApps(s))
        if (appNames.contains(app))
            apps.append(appNames.value(app));
    const QString android = !s.androidRelease.isEmpty() ? QStringLiteral("Android ") + s.androidRelease
        : s.androidSdk > 0                              ? QStringLiteral("Android（API ") + QString::number(s.androidSdk) + QStringLiteral("）")
                                                        : QStringLiteral("Android 版本没读到");
    QString line = QStringLiteral("电视状态：已连接 ") + s.deviceName + QStringLiteral("；") + android + QStringLiteral("；")
        + (apps.isEmpty() ? QStringLiteral("还没装 Brevant 和翻页时钟") : QStringLiteral("已装：") + apps.join(QStringLiteral("、")));
    if (!s.musicTracks.isEmpty())
        line += QStringLiteral("；电视上有 ") + QString::number(s.musicTracks.size()) + QStringLiteral(" 首歌");
    return AgentLine{line, true};
}

AgentStep installApp(const QJsonObject &args)
{
    const QString app = textArg(args, "app").value_or(QStringLiteral("study"));
    if (app == QLatin1String("clock"))
        return AgentStep{QStringLiteral("正在安装翻页时钟…"),
                         inTurn(TvAction::clockInstall, TvAction::clockShow, QStringLiteral("正在安装翻页时钟…"),
                                QStringLiteral("翻页时钟已装好，但没能显示在电视上：")),
                         QStringLiteral("✅ 翻页时钟已装到电视"), QStringLiteral("翻页时钟没装成"), false};
    if (app == QLatin1String("music"))
        return AgentStep{QStringLiteral("正在安装电视音乐…"),
                         inTurn(TvAction::installStudy, TvAction::musicPlay, QStringLiteral("正在安装电视音乐…"),
                                QStringLiteral("Brevant 已装好，但音乐没放成：")),
                         QStringLiteral("✅ 电视音乐已装好"), QStringLiteral("电视音乐没装好")};
    return AgentStep{QStringLiteral("正在安装 Brevant…"),
                     [](AgentOrder &order) { return onTv(order, TvAction::installAndSetUpStudy); },
                     QStringLiteral("✅ Brevant已装到电视"),
                     QStringLiteral("Brevant没有装完，电视可能没连上，检查连接后再试一次"), false};
}

AgentStep uninstallApp(const QJsonObject &args)
{
    const std::optional<QString> app = textArg(args, "app");
    if (app == QStringLiteral("clock"))
        return tvStep(QStringLiteral("正在卸载翻页时钟…"), TvAction::clockUninstall, QStringLiteral("已卸载翻页时钟"),
                      QStringLiteral("翻页时钟没卸载成"));
    // Only a clear "study" (or nothing) removes the child lock; a typo never does.
    if (app && *app != QLatin1String("study")) {
        AgentStep refused;
        refused.answer = [name = *app](const AgentOrder &) {
            return AgentLine{QStringLiteral("❌ 不认识要卸载的应用「") + name + QStringLiteral("」，什么都没有卸载"), false};
        };
        return refused;
    }
    return tvStep(QStringLiteral("正在卸载 Brevant…"), TvAction::uninstallStudy, QStringLiteral("已卸载"),
                  QStringLiteral("Brevant没卸载成"));
}

AgentStep setAdBlock(const QJsonObject &args)
{
    const QJsonValue enabled = args.value(QLatin1String("enabled"));
    if (enabled.isBool() && !enabled.toBool())
        return tvStep(QStringLiteral("正在关闭广告拦截…"), TvAction::adBlockOff, QStringLiteral("已关闭广告拦截"),
                      QStringLiteral("广告拦截没关成"));
    return tvStep(QStringLiteral("正在开启广告拦截…"), TvAction::adBlockOn, QStringLiteral("✅ 广告拦截已开启"),
                  QStringLiteral("广告拦截没开成"));
}

AgentStep setScreensaver(const QJsonObject &args)
{
    const QString kind = textArg(args, "kind").value_or(QStringLiteral("quiz"));
    if (kind == QLatin1String("clock"))
        return AgentStep{QStringLiteral("正在设置翻页时钟屏保…"),
                         [](AgentOrder &order) {
                             if (!order.session)
                                 return order.tv.run(TvAction::clockAsScreensaver);
                             return order.tv.order(*order.session, clockOrder(TvAction::clockAsScreensaver));
                         },
                         QStringLiteral("✅ 已设为翻页时钟屏保"), QStringLiteral("翻页时钟屏保没设成")};
    if (kind == QLatin1String("off"))
        return tvStep(QStringLiteral("正在关闭屏保…"), TvAction::quizScreensaverOff, QStringLiteral("已关闭屏保"),
                      QStringLiteral("屏保没关成"));
    return tvStep(QStringLiteral("正在开启做题屏保…"), TvAction::quizScreensaverOn, QStringLiteral("✅ 已开启做题屏保"),
                  QStringLiteral("做题屏保没开成"));
}

// The clock off the screen, and off as the screensaver when it is the one.
QCoro::Task<Outcome> hideClockSteps(TvSteps steps)
{
    const Outcome hidden = co_await steps.run(TvAction::clockHide);
    if (!hidden.ok || !steps.alive())
        co_return hidden;
    const ModelState &s = steps.state();
    if (s.screensaverOn && s.screensaverComponents.contains(QLatin1String("FlipClockDream")))
        co_return co_await steps.run(TvAction::quizScreensaverOff);
    co_return hidden;
}

QCoro::Task<Outcome> hideClock(AgentOrder &order)
{
    if (!order.session)
        return order.tv.run(TvAction::clockHide);
    TvOrder hide{{TvAction::clockHide, TvAction::quizScreensaverOff}, QStringLiteral("正在关掉翻页时钟…"), hideClockSteps};
    return order.tv.order(*order.session, std::move(hide));
}

// Opens what is on the TV: Brevant (which checks it is there), or the clock
// when the TV is not known to be without it.
AgentStep openApp(const QJsonObject &args)
{
    if (textArg(args, "app") == QStringLiteral("clock")) {
        AgentStep clock = tvStep(QStringLiteral("正在打开翻页时钟…"), TvAction::clockShow, QStringLiteral("已在电视上打开翻页时钟"),
                                 QStringLiteral("翻页时钟没打开"));
        const auto run = clock.run;
        clock.run = [run](AgentOrder &order) -> QCoro::Task<Outcome> {
            if (order.board.state().ticaraVersion.isAbsent())
                return []() -> QCoro::Task<Outcome> {
                    co_return Outcome::failure(QStringLiteral("电视上还没有翻页时钟，说「装翻页时钟」就行"));
                }();
            return run(order);
        };
        return clock;
    }
    return tvStep(QStringLiteral("正在打开 Brevant…"), TvAction::launchStudy, QStringLiteral("已打开电视上的Brevant"),
                  QStringLiteral("Brevant没打开"));
}

using StepFor = AgentStep (*)(const QJsonObject &);

const QHash<QString, StepFor> &actions()
{
    static const QHash<QString, StepFor> table{
        {QStringLiteral("install_app"), installApp},
        {QStringLiteral("uninstall_app"), uninstallApp},
        {QStringLiteral("set_adblock"), setAdBlock},
        {QStringLiteral("set_screensaver"), setScreensaver},
        {QStringLiteral("set_questions"), setQuestions},
        {QStringLiteral("play_music"),
         [](const QJsonObject &) {
             return tvStep(QStringLiteral("正在电视上放音乐…"), TvAction::musicPlay, QStringLiteral("✅ 电视开始放音乐"),
                           QStringLiteral("音乐没放成"));
         }},
        {QStringLiteral("stop_music"),
         [](const QJsonObject &) {
             return tvStep(QStringLiteral("正在停止音乐…"), TvAction::musicStop, QStringLiteral("已停止音乐"),
                           QStringLiteral("音乐没停成"));
         }},
        {QStringLiteral("hide_clock"),
         [](const QJsonObject &) {
             return AgentStep{QStringLiteral("正在关掉翻页时钟…"), hideClock, QStringLiteral("已关掉翻页时钟"),
                              QStringLiteral("翻页时钟没关成")};
         }},
        {QStringLiteral("clear_music"),
         [](const QJsonObject &) {
             return tvStep(QStringLiteral("正在清空电视上的音乐…"), TvAction::musicClear,
                           QStringLiteral("已清空电视上的音乐"), QStringLiteral("音乐没清空"));
         }},
        {QStringLiteral("open_app"), openApp},
        {QStringLiteral("get_status"),
         [](const QJsonObject &) {
             AgentStep status;
             status.doing = QStringLiteral("正在看电视的状态…");
             status.answer = statusLine;
             return status;
         }},
    };
    return table;
}

}

std::optional<AgentStep> stepFor(const QString &action, const QJsonObject &args)
{
    const auto found = actions().constFind(action);
    if (found == actions().constEnd())
        return std::nullopt;
    return found.value()(args);
}

QString doingOf(const QString &action, const QJsonObject &args)
{
    const std::optional<AgentStep> step = stepFor(action, args);
    QString doing = step ? step->doing : QString();
    if (doing.startsWith(QStringLiteral("正在")))
        doing.remove(0, 2);
    while (doing.endsWith(QStringLiteral("…")))
        doing.chop(1);
    return doing.isEmpty() ? QStringLiteral("处理你的请求") : doing;
}

AgentLine notUnderstood(const QString &action)
{
    return AgentLine{QStringLiteral("❌ 没听懂要做的操作「") + action + QStringLiteral("」，电视上什么都没动"), false};
}

QCoro::Task<AgentLine> perform(AgentOrder order, AgentStep step)
{
    if (step.answer)
        co_return step.answer(order);
    if (step.talk)
        co_return co_await step.talk(order);
    const bool hadTv = order.session.has_value();
    const Outcome outcome = co_await step.run(order);
    if (outcome.ok)
        co_return AgentLine{step.done, true};
    if (outcome.why == Outcome::Why::partly) // the main step happened: the message says what did not
        co_return AgentLine{QStringLiteral("❌ ") + outcome.message, false};
    if (!step.notDoneSaysWhy)
        co_return AgentLine{step.notDone, false};
    co_return AgentLine{QStringLiteral("❌ ") + step.notDone + QStringLiteral("：") + reasonOf(outcome, hadTv), false};
}

}
