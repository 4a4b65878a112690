#pragma once
#include <QCoroTask>

#include "core/Outcome.h"
#include "tvlink/TvSession.h"

// Which launcher answers the TV's home button.
namespace HomeScreen {

// Makes `component` the home screen: the package manager's own command, and
// where the TV refuses it (vendor launchers; the home role of Android 10 and
// later) the home role for its package. A failure means the TV refused both;
// whether it took is for the read-back to say.
QCoro::Task<Outcome> make(TvSession tv, QString component);

// The launcher that answers the home button now; none when the TV cannot say
// or would ask (two launchers, none preferred).
QCoro::Task<std::optional<QString>> current(TvSession tv);
// Whether `package` answers the home button: false as well when Android
// would ask which launcher to use; none when the TV was not reached.
QCoro::Task<std::optional<bool>> isHome(TvSession tv, QString package);

}
