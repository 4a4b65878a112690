#pragma once
#include <QCoroTask>

#include "core/Outcome.h"
#include "tvlink/TvSession.h"

// The room left for apps on the TV: its data partition's free space.
namespace FreeStorage {

// KiB free on /data.
QCoro::Task<Result<qint64>> read(TvSession tv);

}
