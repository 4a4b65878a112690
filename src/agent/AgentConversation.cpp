// The agent chat: one sentence to the maker's agent service, its reply and
// its one action; the local planner stands in when the answer is unusable.
#include "app/HelperModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QUuid>
#include <QCoroNetworkReply>

#include "AgentReply.h"
#include "AgentService.h"
#include "LocalPlanner.h"
#include "app/HttpUtil.h"
#include "app/RuntimeConfig.h"

using S = ModelState;

namespace {
constexpr qsizetype kMessagesSent = 8;
constexpr qint64 kMaxReplyBytes = 1024 * 1024;
}

int &AgentService::timeoutMs()
{
    static int value = 60000;
    return value;
}

QString HelperModel::agentAPI() { return RuntimeConfig::webBase() + QStringLiteral("/quorrel/api/agent.php"); }

QCoro::Task<> HelperModel::agentSend(std::optional<QString> text)
{
    const bool fromInput = !text.has_value();
    const QString sentence = TextUtil::trimBlanksAndLineBreaks(fromInput ? state_.agentInput : *text);
    if (sentence.isEmpty() || state_.agentBusy)
        co_return;
    if (fromInput)
        set(&S::agentInput, QString());

    auto append = [this](const QString &role, const QString &line) {
        QList<AgentMsg> messages = state_.agentMessages;
        messages.append(AgentMsg{QUuid::createUuid(), role, line});
        set(&S::agentMessages, messages);
    };
    append(QStringLiteral("user"), sentence);
    set(&S::agentBusy, true);

    QJsonArray recent;
    for (const AgentMsg &m : state_.agentMessages.mid(std::max<qsizetype>(0, state_.agentMessages.size() - kMessagesSent)))
        recent.append(QJsonObject{{"role", m.role == QLatin1String("user") ? "user" : "assistant"}, {"content", m.text}});
    const QJsonObject device{{"connected", state_.deviceSerial.has_value()},
                             {"model", state_.deviceName},
                             {"android", state_.androidSdk},
                             {"installed", QJsonArray::fromStringList(installedApps())}};
    QNetworkRequest request{QUrl(agentAPI())};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(AgentService::timeoutMs());
    const QByteArray body = QJsonDocument(QJsonObject{{"messages", recent}, {"device", device}}).toJson(QJsonDocument::Compact);

    agentCancelled_ = false;
    HttpUtil::ReplyPtr reply(agentNetwork_.post(request, body));
    co_await HttpUtil::finish(reply.get(), std::chrono::milliseconds(AgentService::timeoutMs()), kMaxReplyBytes);
    if (agentCancelled_) {
        agentCancelled_ = false;
        append(QStringLiteral("result"), QStringLiteral("已取消"));
        set(&S::agentBusy, false);
        co_return;
    }
    if (HttpUtil::transportFailed(*reply) || !HttpUtil::status(*reply)) {
        append(QStringLiteral("result"), QStringLiteral("连不上 Agent：") + HttpUtil::transportDescription(*reply));
        set(&S::agentBusy, false);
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
        set(&S::agentActionHint, action);
        const QString result = co_await performAgentAction(action, args);
        if (!result.isEmpty())
            append(QStringLiteral("result"), result);
        set(&S::agentActionHint, QString());
    }
    set(&S::agentBusy, false);
}
