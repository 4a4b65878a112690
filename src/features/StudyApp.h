#pragma once
#include <QCoroTask>

#include "app/Outcome.h"
#include "tvlink/TvSession.h"

// Brevant on the TV: put it there, make it the home screen, open it, remove it.
namespace StudyApp {

struct Installed {
    Outcome outcome;
    std::optional<QString> version; // read back afterwards, when the TV answered
    bool signatureConflict = false;  // a copy signed by someone else is in the way
};

// `apk` is the package among the app's resources, none when it is missing.
QCoro::Task<Installed> install(TvSession tv, std::optional<QString> apk);
struct Setup {
    Outcome outcome;
    std::optional<bool> homeTaken; // whether Brevant answers the home button; none when the TV cannot say
};
// Home screen, no screensaver, never asleep; success only when every step did
// and the TV then names Brevant as its home screen.
QCoro::Task<Setup> applySetup(TvSession tv);
QCoro::Task<Installed> uninstall(TvSession tv);
QCoro::Task<Outcome> launch(TvSession tv);

// Brevant's version on the TV: its version name, "未安装" when the TV has none.
QCoro::Task<TvRead<QString>> readVersion(TvSession tv);

}
