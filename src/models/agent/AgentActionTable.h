#pragma once
#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

#include "core/Outcome.h"
#include "tvlink/TvSession.h"

class StateBoard;
class TvFeaturesModel;
class AiModel;

// One order from the agent: the models it acts through and the TV it acts on,
// taken when the order starts and kept to its last step.
struct AgentOrder {
    StateBoard &board;
    TvFeaturesModel &tv;
    AiModel &ai;
    std::optional<TvSession> session;
};

// An action's chat line, and whether the action happened.
struct AgentLine {
    QString text;
    bool ok = true;
};

// What one named action does with its arguments, and how the chat says it.
struct AgentStep {
    QString doing; // the busy line while it runs: "正在开启广告拦截…"
    std::function<QCoro::Task<Outcome>(AgentOrder &)> run;
    QString done;    // the chat line when it happened
    QString notDone; // … when it did not: "❌ " + notDone + "：" + why, or as it stands (below)
    bool notDoneSaysWhy = true;
    // Answers by itself, without running anything (status, refusals).
    std::function<AgentLine(const AgentOrder &)> answer{};
    // Runs and words its own chat line (several steps, each with its own failure).
    std::function<QCoro::Task<AgentLine>(AgentOrder &)> talk{};
};

namespace AgentActionTable {

// The step an action names with these arguments; none for a name the app
// does not know.
std::optional<AgentStep> stepFor(const QString &action, const QJsonObject &args);

// Runs the step and gives its chat line.
QCoro::Task<AgentLine> perform(AgentOrder order, AgentStep step);

// The line for an action the app does not know.
AgentLine notUnderstood(const QString &action);

// What the busy line names while the action runs, without its 正在 and …
// ("开启广告拦截"); the words for a request when the action is not known.
QString doingOf(const QString &action, const QJsonObject &args);

}
