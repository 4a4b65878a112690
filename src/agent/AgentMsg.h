#pragma once
#include <QString>
#include <QUuid>

// One chat line: role is "user", "assistant" or "result".
struct AgentMsg {
    QUuid id;
    QString role;
    QString text;
    bool operator==(const AgentMsg &) const = default;
};
