#pragma once
#include <QCoroTask>
#include <QString>

#include "core/Outcome.h"
#include "tvlink/TvSession.h"

// The TV's Android version as the parent reads it ("11"); it does not change
// while the TV stays connected.
namespace AndroidVersion {

QCoro::Task<Result<QString>> read(TvSession tv);

}
