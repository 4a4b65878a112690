#include "AgentModel.h"

#include <QNetworkReply>
#include <QPointer>
#include <QUuid>

#include "AgentActionTable.h"
#include "agent/AgentReply.h"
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

void AgentModel::append(const QString &role, const QString &line)
{
    QList<AgentMsg> messages = board_.state().agentMessages;
    messages.append(AgentMsg{QUuid::createUuid(), role, line});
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

    const AgentService::Device device{s.deviceSerial.has_value(), s.deviceName, s.androidSdk, StateRules::installedApps(s)};
    cancelled_ = false;
    const QPointer<AgentModel> self(this);
    HttpUtil::ReplyPtr reply(network_.post(AgentService::request(endpoint()), AgentService::body(s.agentMessages, device)));
    co_await HttpUtil::finish(reply.get(), std::chrono::milliseconds(AgentService::timeoutMs()), kMaxReplyBytes);
    if (!self)
        co_return;
    if (cancelled_) {
        cancelled_ = false;
        append(QStringLiteral("result"), QStringLiteral("已取消"));
        board_.set(&S::agentBusy, false);
        co_return;
    }
    if (HttpUtil::transportFailed(*reply) || !HttpUtil::status(*reply)) {
        append(QStringLiteral("result"), QStringLiteral("连不上 Agent：") + HttpUtil::transportDescription(*reply));
        board_.set(&S::agentBusy, false);
        co_return;
    }

    QString action;
    QJsonObject args;
    if (const std::optional<AgentReply::Reading> answer = AgentReply::read(reply->readAll())) {
        if (answer->said)
            append(QStringLiteral("assistant"), *answer->said);
        action = answer->action;
        args = answer->args;
    } else {
        const LocalPlanner::Plan plan = LocalPlanner::localPlan(sentence);
        append(QStringLiteral("assistant"), plan.reply);
        action = plan.action.value_or(QString());
        args = plan.args;
    }

    if (!action.isEmpty()) {
        board_.set(&S::agentActionHint, AgentActionTable::doingOf(action, args));
        const QString result = co_await perform(action, args);
        if (!self)
            co_return;
        append(QStringLiteral("result"), result);
        board_.set(&S::agentActionHint, QString());
    }
    board_.set(&S::agentBusy, false);
}

QCoro::Task<QString> AgentModel::perform(QString name, QJsonObject args)
{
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
