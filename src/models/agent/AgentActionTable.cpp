#include "AgentActionTable.h"

#include <QHash>
#include <QPointer>

#include "agent/ActionSchema.h"
#include "agent/AgentReply.h"
#include "core/TextUtil.h"
#include "models/ai/AiModel.h"
#include "models/board/StateBoard.h"
#include "models/tv/TvFeaturesModel.h"
#include "quiz/AiOperations.h"
#include "tvlink/TvContract.h"
#include "tvlink/TvReadings.h"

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

QCoro::Task<Outcome> inTurn(AgentOrder &order, TvAction first, TvAction then, QString doing, QString partly)
{
    if (!order.session)
        return order.tv.run(first); // says "先连接电视"
    TvOrder both{{first, then}, std::move(doing), [first, then, partly](TvSteps steps) {
                     return twoSteps(std::move(steps), first, then, partly);
                 }};
    return order.tv.order(*order.session, std::move(both));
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
    if (preset == QStringLiteral("multiplication"))
        return QStringLiteral("改成乘法口诀（2-9 的乘法）");
    if (preset == QStringLiteral("english"))
        return QStringLiteral("改成三年级英语单词：看中文选英文");
    if (preset == QStringLiteral("idioms"))
        return QStringLiteral("改成成语接龙");
    return QStringLiteral("把题目改成 100 以内加减法");
}

QCoro::Task<AgentLine> writeThenPush(AgentOrder &order, QString wanted, TvCatalog::AgentVariant variant)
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
    const Outcome pushed = co_await onTv(order, variant.steps.first());
    if (pushed.ok)
        co_return AgentLine{variant.done, true};
    co_return AgentLine{variant.notDone, false};
}

// Only the count or the time changes: the questions the app pushed stay,
// with the new numbers, and no AI credit is spent.
QCoro::Task<AgentLine> renumberThenPush(AgentOrder &order, std::optional<qint64> target, std::optional<qint64> minutes,
                                        TvCatalog::AgentVariant variant)
{
    std::optional<StudyConfig> config = order.board.state().generated;
    if (!config)
        co_return AgentLine{QStringLiteral("❌ 我还不知道电视上现在是哪套题：说一声要哪种题（比如「换成乘法口诀，每次 ")
                                + QString::number(target.value_or(10)) + QStringLiteral(" 题」）就行。电视上什么都没动。"),
                            false};
    config->target = target.value_or(config->target);
    config->minutes = minutes.value_or(config->minutes);
    order.board.set(&ModelState::generated, config);
    const Outcome pushed = co_await onTv(order, variant.steps.first());
    if (pushed.ok)
        co_return AgentLine{QStringLiteral("✅ 已改成每次 ") + QString::number(config->target) + QStringLiteral(" 题、做对后看 ")
                                + QString::number(config->minutes) + QStringLiteral(" 分钟，推到电视了"),
                            true};
    co_return AgentLine{variant.notDone, false};
}

// The AI writes the questions, then they go to the order's TV; without a
// count or time, the usual ones. A count or time without a kind changes only
// the numbers of the questions already there.
AgentStep setQuestions(const QJsonObject &args, const TvCatalog::AgentVariant &variant)
{
    const std::optional<QString> preset = textArg(args, "preset");
    if (!preset && (args.contains(QLatin1String("target")) || args.contains(QLatin1String("minutes")))) {
        AgentStep step;
        step.doing = TvCatalog::operation(variant.steps.first()).doing;
        step.talk = [target = integerArg(args, "target"), minutes = integerArg(args, "minutes"), variant](AgentOrder &order) {
            return renumberThenPush(order, target, minutes, variant);
        };
        return step;
    }
    const QString request = presetRequest(preset.value_or(QString()));
    const qint64 target = integerArg(args, "target").value_or(8);
    const qint64 minutes = integerArg(args, "minutes").value_or(20);
    const QString wanted = request + QStringLiteral("，每次 ") + QString::number(target) + QStringLiteral(" 题，看 ")
        + QString::number(minutes) + QStringLiteral(" 分钟");
    AgentStep step;
    step.doing = TvCatalog::doingOf(variant);
    step.talk = [wanted, variant](AgentOrder &order) { return writeThenPush(order, wanted, variant); };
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

// The clock off the screen, and off as the screensaver when it is the one.
QCoro::Task<Outcome> hideClockSteps(TvSteps steps)
{
    const Outcome hidden = co_await steps.run(TvAction::clockHide);
    if (!hidden.ok || !steps.alive())
        co_return hidden;
    const ModelState &s = steps.state();
    if (s.screensaverOn && TvReadings::screensaverIs(s.screensaverComponents, QLatin1String(Tv::Ticara::dream)))
        co_return co_await steps.run(TvAction::quizScreensaverOff);
    co_return hidden;
}

QCoro::Task<Outcome> hideClock(AgentOrder &order, QList<TvAction> steps)
{
    if (!order.session)
        return order.tv.run(steps.first());
    TvOrder hide{steps, TvFeatureTable::doingOf(steps.first()), hideClockSteps};
    return order.tv.order(*order.session, std::move(hide));
}

QCoro::Task<Outcome> notThere(QString why) { co_return Outcome::failure(why); }

// How the variant runs its operations, as the catalog says.
std::function<QCoro::Task<Outcome>(AgentOrder &)> runOf(const TvCatalog::AgentVariant &variant)
{
    const QList<TvAction> steps = variant.steps;
    switch (variant.flow) {
    case TvCatalog::AgentFlow::inTurn:
        if (steps.size() > 1)
            return [steps, doing = TvCatalog::doingOf(variant), partly = variant.partly](AgentOrder &order) {
                return inTurn(order, steps[0], steps[1], doing, partly);
            };
        return [action = steps.first()](AgentOrder &order) { return onTv(order, action); };
    case TvCatalog::AgentFlow::clockFirst:
        return [then = steps.first()](AgentOrder &order) {
            if (!order.session)
                return order.tv.run(then);
            return order.tv.order(*order.session, clockOrder(then));
        };
    case TvCatalog::AgentFlow::clockThere:
        return [action = steps.first()](AgentOrder &order) {
            if (order.board.state().ticaraVersion.isAbsent())
                return notThere(QStringLiteral("电视上还没有翻页时钟，说「装翻页时钟」就行"));
            return onTv(order, action);
        };
    case TvCatalog::AgentFlow::hideClock:
        return [steps](AgentOrder &order) { return hideClock(order, steps); };
    case TvCatalog::AgentFlow::writeQuestions:
    case TvCatalog::AgentFlow::status:
        break;
    }
    return {};
}

}

std::optional<AgentStep> stepFor(const QString &action, const QJsonObject &args)
{
    const TvCatalog::AgentAction *named = TvCatalog::agentAction(action);
    if (!named)
        return std::nullopt;
    const TvCatalog::AgentVariant *variant = TvCatalog::variantOf(*named, ActionSchema::choosingValue(*named, args));
    if (!variant) // a value the check refuses first; never a guess
        return std::nullopt;
    if (variant->flow == TvCatalog::AgentFlow::writeQuestions)
        return setQuestions(args, *variant);
    AgentStep step{TvCatalog::doingOf(*variant), {}, variant->done, variant->notDone, variant->notDoneSaysWhy};
    if (variant->flow == TvCatalog::AgentFlow::status)
        step.answer = statusLine;
    else
        step.run = runOf(*variant);
    return step;
}

QString doingOf(const QString &action, const QJsonObject &args)
{
    const std::optional<AgentStep> step = stepFor(action, args);
    const QString doing = TvCatalog::plainDoing(step ? step->doing : QString());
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
    // Stopped by the parent: what the TV has now, never "没开成" beside a TV that has it.
    if (outcome.cancelled)
        co_return AgentLine{outcome.message.isEmpty() ? QStringLiteral("已取消") : outcome.message, false};
    if (outcome.why == Outcome::Why::partly) // the main step happened: the message says what did not
        co_return AgentLine{QStringLiteral("❌ ") + outcome.message, false};
    if (!step.notDoneSaysWhy)
        co_return AgentLine{step.notDone, false};
    co_return AgentLine{QStringLiteral("❌ ") + step.notDone + QStringLiteral("：") + reasonOf(outcome, hadTv), false};
}

}
