#pragma once
#include <QCoroTask>

#include "app/Outcome.h"
#include "tvlink/TvSession.h"

// The TV's screensaver settings, and Brevant's quiz as the screensaver.
namespace QuizScreensaver {

struct State {
    bool on = false;
    QString components; // screensaver_components, empty when unset
    bool operator==(const State &) const = default;
};

struct Change {
    Outcome outcome;
    std::optional<State> readBack;
};

QCoro::Task<State> read(TvSession tv);
QCoro::Task<Change> enable(TvSession tv);
QCoro::Task<Change> disable(TvSession tv);

}
