#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// Pure reading of the agent service's answer and of an action's arguments.
namespace AgentReply {

struct Reading {
    std::optional<QString> said; // the reply line, when it is a non-empty text
    QString action;              // empty when no action was named
    QJsonObject args;
};

// Usable only as a JSON object whose "ok" is true; anything else is none and
// the local planner answers instead.
std::optional<Reading> read(const QByteArray &body);

// An argument of the expected type, none for a missing or mistyped one.
std::optional<QString> textArg(const QJsonObject &args, const char *key);
// Whole numbers only, and only those a 64-bit integer holds.
std::optional<qint64> integerArg(const QJsonObject &args, const char *key);

}
