#include "AgentModel.h"

#include <QNetworkReply>
#include <QPointer>
#include <QUuid>

#include "AgentActionTable.h"
#include "agent/ActionSchema.h"
#include "features/TvCatalog.h"
#include "agent/AgentReply.h"
#include "agent/AiPlanner.h"
#include "core/KeyText.h"
#include "models/ai/AiModel.h"
#include "quiz/AiClient.h"
#include "agent/AgentService.h"
#include "agent/LocalPlanner.h"
#include "core/HttpUtil.h"
#include "core/RuntimeConfig.h"
#include "core/TextUtil.h"
#include "models/board/StateBoard.h"
#include "models/link/TvLinkModel.h"

using S = AgentFields;

namespace {
constexpr qint64 kMaxReplyBytes = 1024 * 1024;
}

AgentModel::AgentModel(StateBoard &board, TvLinkModel &link, TvFeaturesModel &tv, AiModel &ai, QObject *parent)
    : QObject(parent), board_(board), link_(link), tv_(tv), ai_(ai)
{
}

QString AgentModel::endpoint() { return RuntimeConfig::webBase() + QStringLiteral("/quorrel/api/agent.php"); }

void AgentModel::append(const QString &role, const QString &line, bool failed)
{
    QList<AgentMsg> messages = board_.state().agentMessages;
    messages.append(AgentMsg{QUuid::createUuid(), role, line, failed});
    board_.set(&S::agentMessages, messages);
}

QCoro::Task<> AgentModel::send(std::optional<QString> text)
{
    const ModelState &s = board_.state();
    const bool fromInput = !text.has_value();
    const QString sentence = TextUtil::trimBlanksAndLineBreaks(fromInput ? s.agentInput : *text);
    if (sentence.isEmpty() || s.agentBusy)
        co_return;
    if (fromInput)
        board_.set(&S::agentInput, QString());
    append(QStringLiteral("user"), sentence);
    board_.set(&S::agentBusy, true);
    cancelled_ = false;
    const QPointer<AgentModel> self(this);

    // Three ways to understand the sentence, in turn: the maker's agent
    // service, the parent's own AI service, the planner here (offline).
    std::optional<Planned> plan;
    if (!RuntimeConfig::webBase().isEmpty()) {
        const AgentService::Device device = deviceNow();
        HttpUtil::ReplyPtr reply(network_.post(AgentService::request(endpoint()), AgentService::body(s.agentMessages, device)));
        co_await HttpUtil::finish(reply.get(), std::chrono::milliseconds(AgentService::timeoutMs()), kMaxReplyBytes);
        if (!self)
            co_return;
        if (!cancelled_ && !HttpUtil::transportFailed(*reply) && HttpUtil::status(*reply))
            if (const std::optional<AgentReply::Reading> answer = AgentReply::read(reply->readAll()))
                plan = Planned{answer->said, answer->action, answer->args, std::nullopt, true};
    }
    if (!plan && !cancelled_) {
        plan = co_await askTheParentsAi();
        if (!self)
            co_return;
    }
    if (cancelled_) {
        cancelled_ = false;
        append(QStringLiteral("result"), QStringLiteral("已取消"), true);
        board_.set(&S::agentBusy, false);
        co_return;
    }
    if (!plan) {
        // Understood here, and said so: a parent offline still gets help.
        const LocalPlanner::Plan local = LocalPlanner::localPlan(sentence, appsOnTv());
        plan = Planned{QStringLiteral("（离线理解）") + local.reply, local.action.value_or(QString()), local.args, std::nullopt};
    }

    if (plan->said)
        append(QStringLiteral("assistant"), *plan->said);
    if (plan->refused)
        append(QStringLiteral("result"), QStringLiteral("❌ ") + *plan->refused, true);
    if (!plan->action.isEmpty() && plan->byAnAi && !co_await parentAgrees(plan->action, plan->args)) {
        if (!self)
            co_return;
        append(QStringLiteral("result"), QStringLiteral("好，没有做：电视上什么都没动。"), true);
    } else if (!plan->action.isEmpty()) {
        if (!self)
            co_return;
        board_.set(&S::agentActionHint, AgentActionTable::doingOf(plan->action, plan->args));
        const AgentLine result = co_await performLine(plan->action, plan->args);
        if (!self)
            co_return;
        if (!result.text.isEmpty())
            append(QStringLiteral("result"), result.text, !result.ok);
        board_.set(&S::agentActionHint, QString());
    }
    board_.set(&S::agentBusy, false);
}

// The chosen TV was read and has no Brevant: its work is refused before anything is sent.
bool AgentModel::brevantKnownMissing() const
{
    const ModelState &s = board_.state();
    return s.deviceSerial.has_value() && s.installedVersion.isAbsent();
}

// What the TV's reads have said of its apps; nothing while no TV is connected.
LocalPlanner::AppsOnTv AgentModel::appsOnTv() const
{
    const ModelState &s = board_.state();
    if (!s.deviceSerial)
        return {};
    const auto known = [](const auto &version) {
        return version.isPresent() ? std::optional(true) : version.isAbsent() ? std::optional(false) : std::nullopt;
    };
    return LocalPlanner::AppsOnTv{known(s.installedVersion), known(s.ticaraVersion)};
}

AgentService::Device AgentModel::deviceNow() const
{
    const ModelState &s = board_.state();
    return AgentService::Device{s.deviceSerial.has_value(), s.deviceName, s.androidSdk, StateRules::installedApps(s)};
}

// The parent's own AI service (the key and model of question writing) picks
// one of the app's actions; its answer is checked against the action table.
// None when there is no key, or the service cannot be reached or answers
// with nothing to read (the planner here answers then).
QCoro::Task<std::optional<AgentModel::Planned>> AgentModel::askTheParentsAi()
{
    const QString key = ai_.effectiveKey();
    if (key.isEmpty() || KeyText::problem(key))
        co_return std::nullopt;
    const ModelState &s = board_.state();
    QJsonObject body{{"model", s.aiModel},
                     {"temperature", 0.2},
                     {"max_tokens", 600},
                     {"messages", AiPlanner::messages(s.agentMessages, deviceNow())},
                     {"response_format", QJsonObject{{"type", "json_object"}}}};
    const QPointer<AgentModel> self(this);
    Result<QString> content = co_await AI::chat(network_, key, body, AgentService::timeoutMs(), kMaxReplyBytes);
    if (!self || cancelled_)
        co_return std::nullopt;
    // A service without a JSON mode refuses the request: once more without it.
    if (!content.value && content.outcome.why != Outcome::Why::noAnswer && content.outcome.why != Outcome::Why::keyRejected
        && content.outcome.why != Outcome::Why::noCredit) {
        body.remove(QStringLiteral("response_format"));
        content = co_await AI::chat(network_, key, body, AgentService::timeoutMs(), kMaxReplyBytes);
        if (!self || cancelled_)
            co_return std::nullopt;
    }
    if (!content.value)
        co_return std::nullopt;
    const std::optional<AiPlanner::Reading> read = AiPlanner::read(*content.value, brevantKnownMissing());
    if (!read)
        co_return std::nullopt;
    co_return Planned{read->reply.isEmpty() ? std::nullopt : std::optional(read->reply), read->action, read->args, read->refused,
                      true};
}

// What an AI planned that takes something away or costs credit runs only
// once the parent said 确定; the rest, and what the operation asks itself,
// goes ahead.
QCoro::Task<bool> AgentModel::parentAgrees(QString name, QJsonObject args)
{
    const TvCatalog::AgentAction *action = TvCatalog::agentAction(name);
    const TvCatalog::AgentVariant *variant = action ? TvCatalog::variantOf(*action, ActionSchema::choosingValue(*action, args)) : nullptr;
    if (!variant || !variant->asksFirst || ActionSchema::problem(name, args, brevantKnownMissing()))
        co_return true; // the check refuses what the table does not allow, without asking
    const Question question{QStringLiteral("要这样做吗？"),
                            QStringLiteral("助手要") + AgentActionTable::doingOf(name, args)
                                + QStringLiteral("。\n这是 AI 替你想的，确定了才会动电视。"),
                            {QStringLiteral("确定"), QStringLiteral("算了")},
                            1};
    co_return co_await board_.ask(question) == 0;
}

QCoro::Task<QString> AgentModel::perform(QString name, QJsonObject args)
{
    co_return (co_await performLine(std::move(name), std::move(args))).text;
}

QCoro::Task<AgentLine> AgentModel::performLine(QString name, QJsonObject args)
{
    // Whichever route named it, an action runs only as the action table has it.
    if (const std::optional<QString> problem = ActionSchema::problem(name, args, brevantKnownMissing()))
        co_return AgentLine{QStringLiteral("❌ ") + *problem, false};
    const std::optional<AgentStep> step = AgentActionTable::stepFor(name, args);
    if (!step)
        co_return AgentActionTable::notUnderstood(name);
    // Named first: GCC 12 destroys a braced temporary inside a co_await twice.
    AgentOrder order{board_, tv_, ai_, link_.session()};
    co_return co_await AgentActionTable::perform(std::move(order), *step);
}

void AgentModel::cancelRequest()
{
    const ModelState &s = board_.state();
    if (!s.agentBusy || !s.agentActionHint.isEmpty())
        return; // an action on the TV runs to its end
    cancelled_ = true;
    for (QNetworkReply *reply : network_.findChildren<QNetworkReply *>())
        reply->abort();
}
