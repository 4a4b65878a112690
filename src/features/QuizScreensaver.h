#pragma once
#include <QCoroTask>

#include "app/Outcome.h"
#include "tvlink/TvContract.h"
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

QCoro::Task<TvRead<State>> read(TvSession tv);
QCoro::Task<Change> enable(TvSession tv);
QCoro::Task<Change> disable(TvSession tv);

// Keeps the TV's own values, writes the screensaver settings, reads them back and judges them by
// `took`. Shared by the quiz and the flip clock as screensavers.
QCoro::Task<Change> apply(TvSession tv, QList<Tv::SettingWrite> writes, bool (*took)(const State &), QString failurePrefix,
                          QString notTaken);

}
