#pragma once
#include <QCoroTask>

#include "core/Outcome.h"
#include "tvlink/TvContract.h"
#include "tvlink/TvSession.h"

// The TV's screensaver settings, and Brevant's quiz as the screensaver.
namespace QuizScreensaver {

struct State {
    bool on = false;
    QString components; // the screensaver in use (TvReadings::screensaverInUse), empty when unset
    bool operator==(const State &) const = default;
};

QCoro::Task<Result<State>> read(TvSession tv);
// Each change comes with the settings read back afterwards, when they could be read.
QCoro::Task<Result<State>> enable(TvSession tv);
QCoro::Task<Result<State>> disable(TvSession tv);

// The writes that make `component` the screensaver: screensaver_components, and
// screensaver_default_component too where the TV has it (Google TV shows that one).
QCoro::Task<Result<QList<Tv::SettingWrite>>> namingWrites(TvSession tv, QString component);

// Keeps the TV's own values, writes the screensaver settings, reads them back and judges them by
// `took`. Shared by the quiz and the flip clock as screensavers.
QCoro::Task<Result<State>> apply(TvSession tv, QList<Tv::SettingWrite> writes, bool (*took)(const State &),
                                 QString failurePrefix, QString notTaken);

}
