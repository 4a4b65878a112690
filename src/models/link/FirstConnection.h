#pragma once
#include <QCoroTask>
#include <QPointer>
#include <functional>
#include <memory>

#include "tvlink/AdbAnswers.h"
#include "core/Outcome.h"
#include "core/StopSwitch.h"
#include "tvlink/TvIdentity.h"
#include "tvlink/TvSession.h"

class StateBoard;

// What adb's answer to a connect means once the device list is asked too.
// `adb connect` says "already connected" whatever state the TV is in: a TV
// that slept (listed offline) is connected again; a TV that has never seen
// this computer ("failed to authenticate", listed unauthorized) shows the
// parent a prompt, and is waited for until adb lists it as usable.
namespace FirstConnection {

// How long the parent has to answer the TV's prompt (90 s; tests shorten it).
int &waitMs();
// What the parent is told to do on the TV, and the busy line meanwhile.
extern const QString prompt;
extern const QString waitingLine;

// The connect's answer, settled: success once the TV is usable; failure
// (with what to do next) when it stays unusable; cancelled when `stop` is
// switched on while waiting. The TV is looked for however adb names it
// (`guids`: what Avahi says of TVs on wireless debugging, as it is at each look).
using Guids = std::function<TvIdentity::Guids()>;
QCoro::Task<Outcome> settle(std::shared_ptr<TvPort> port, QPointer<StateBoard> board, QString address,
                            Result<AdbAnswers::Connect> answer, Guids guids,
                            std::shared_ptr<StopSwitch> stop);

}
