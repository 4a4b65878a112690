#pragma once
#include <QCoroTask>

#include "QuizScreensaver.h"
#include "core/Outcome.h"
#include "tvlink/AppOnTv.h"
#include "tvlink/TvSession.h"

// The Ticara flip clock: install it, float it over the picture, or make it the
// screensaver.
namespace FlipClock {

struct State {
    AppOnTv version;
    bool overlayRunning = false;
    bool operator==(const State &) const = default;
};

QCoro::Task<Result<State>> read(TvSession tv);

// Each comes with the clock's state read back afterwards, when it could be read.
QCoro::Task<Result<State>> install(TvSession tv, std::optional<QString> apk);
QCoro::Task<Result<State>> uninstall(TvSession tv);

// Success means the overlay now runs (start) or was told to stop (stop). The
// start waits for the clock's activity to be in front before it starts the
// service, polling every frontPollMs() for at most frontWaitMs() (tests shorten them).
int &frontWaitMs();
int &frontPollMs();
QCoro::Task<Outcome> startOverlay(TvSession tv);
QCoro::Task<Outcome> stopOverlay(TvSession tv);

QCoro::Task<Result<QuizScreensaver::State>> setAsScreensaver(TvSession tv);

}
