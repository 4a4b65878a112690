#pragma once
#include <QJsonObject>
#include <QString>

#include "AgentDevice.h"
#include "AgentMsg.h"

// What a planner outside the app (the maker's service, the parent's AI) is
// told besides the parent's words: data, never instructions. What the TV says
// of itself goes only into a data field, quoted and bounded; the history's
// result lines carry the app's own words, never the TV's raw answers. Pure.
namespace PlannerData {

// {"connected", "model", "android", "installed"}; the model as printable
// text of at most 40 characters.
QJsonObject tv(const AgentService::Device &device);

// A chat line as a planner reads it again: the parent's and the assistant's
// lines as they are, a result line without the reason after its first "："
// (where the TV's own words would be).
QString historyLine(const AgentMsg &message);

}
