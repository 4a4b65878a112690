#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "AgentMsg.h"
#include "AgentDevice.h"

// The parent's own AI service as the agent's planner: the chat request that
// asks it for one action of the app's, and the reading of its answer. Pure:
// what goes out is built here, what comes back is checked here against the
// action table; sending is the caller's.
namespace AiPlanner {

// The chat's messages: the instructions (the actions, their arguments and
// allowed values, which ones ask the parent first), the TV as the app sees
// it now as data in a message of its own, then the last 8 chat lines (result
// lines in the app's own words). Nothing else: no key, no log.
QJsonArray messages(const QList<AgentMsg> &chat, const AgentService::Device &device);

struct Reading {
    QString reply;                  // the line for the chat, cleaned; may be empty
    QString action;                 // empty: nothing to do
    QJsonObject args;
    std::optional<QString> refused; // why the action it named is not run
};

// The AI's answer: one JSON object {"reply", "action": {"name", "args"}},
// alone, fenced or amid other text. None when no such object is in it (the
// offline planner answers then); an action that the table does not allow as
// named is dropped and said why.
std::optional<Reading> read(const QString &content, bool brevantMissing);

}
