#pragma once
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "features/TvCatalog.h"

// The agent's actions as a planner may name them (listed in TvCatalog): the
// AI's instructions are written from them and every planned action is
// checked against them. Pure.
namespace ActionSchema {

using Arg = TvCatalog::AgentArg;
using Action = TvCatalog::AgentAction;

const QList<Action> &actions();

// Whether the action with these arguments is Brevant's own work (its setup,
// screensaver, questions, player, opening it).
bool needsBrevant(const QString &name, const QJsonObject &args);

// Why a planned action cannot be run as named, in the parent's words: an
// action the app does not know, an argument it does not take or of the wrong
// type or out of range, Brevant's work on a TV known to be without Brevant.
// None when it can. Every route's action (the maker's service, the parent's
// AI, the planner here) passes this check before anything runs.
std::optional<QString> problem(const QString &name, const QJsonObject &args, bool brevantMissing);

// The value of the argument that picks the action's way ("clock", "false");
// empty when it is left out or the action has one way.
QString choosingValue(const Action &action, const QJsonObject &args);

// The actions for an AI's instructions, one per line:
// "set_adblock {enabled: true|false}：开关去广告".
QString described();

}
