#pragma once
#include <QList>
#include <QString>

#include "agent/AgentMsg.h"
#include "Fields.h"

// The agent chat.
#define QRL_AGENT_FIELDS(X)                                                                        \
    X(QList<AgentMsg>, agentMessages, QList<AgentMsg>())                                           \
    X(QString, agentInput, QString())                                                              \
    X(bool, agentBusy, false)                                                                      \
    X(QString, agentActionHint, QString())

struct AgentFields {
    QRL_AGENT_FIELDS(QRL_DECLARE_FIELD)
};
