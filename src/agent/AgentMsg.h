#pragma once
#include <QString>
#include <QUuid>

// One chat line: role is "user", "assistant" or "result". A result line
// says whether its action happened (`failed`: it did not), whatever its words.
struct AgentMsg {
    QUuid id;
    QString role;
    QString text;
    bool failed = false;
    bool operator==(const AgentMsg &) const = default;
};
