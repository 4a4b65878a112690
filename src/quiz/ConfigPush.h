#pragma once
#include <QCoroTask>

#include "StudyConfig.h"
#include "core/Outcome.h"
#include "tvlink/TvSession.h"

// Delivering a quiz configuration to Brevant's configuration receiver.
namespace ConfigPush {

// The shell command line that broadcasts `json` to Brevant, base64-encoded.
QString broadcastCommand(const QString &json);

QCoro::Task<Outcome> push(TvSession tv, StudyConfig config);
// Sends the reset document: Brevant goes back to its own questions.
QCoro::Task<Outcome> clear(TvSession tv);

}
