#pragma once
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The agent's actions as a planner may name them: each action's name, what
// it does, its arguments with their types and allowed values, and whether it
// needs Brevant on the TV. The one list the AI's instructions are written
// from and every planned action is checked against. Pure.
namespace ActionSchema {

struct Arg {
    enum class Kind { boolean, integer, choice };
    QString name;
    Kind kind = Kind::choice;
    QStringList choices;         // for a choice
    qint64 least = 0, most = 0;  // for an integer
    QString meaning;             // for the AI's instructions
};

struct Action {
    QString name;
    QString does; // in the parent's words
    QList<Arg> args;
};

const QList<Action> &actions();

// Whether the action with these arguments is Brevant's own work (its setup,
// screensaver, questions, player, opening it).
bool needsBrevant(const QString &name, const QJsonObject &args);

// Why a planned action cannot be run as named, in the parent's words: an
// action the app does not know, an argument it does not take or of the wrong
// type or out of range, Brevant's work on a TV known to be without Brevant.
// None when it can.
std::optional<QString> problem(const QString &name, const QJsonObject &args, bool brevantMissing);

// The actions for an AI's instructions, one per line:
// "set_adblock {enabled: true|false}：开关去广告".
QString described();

}
