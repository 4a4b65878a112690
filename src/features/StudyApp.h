#pragma once
#include <QCoroTask>

#include "core/Outcome.h"
#include "tvlink/AppOnTv.h"
#include "tvlink/TvSession.h"

// Brevant on the TV: put it there, make it the home screen, open it, remove it.
namespace StudyApp {

// `apk` is the package among the app's resources, none when it is missing.
// Comes with Brevant's version read back afterwards, when the TV answered; a
// copy signed by someone else in the way fails it as a signature conflict.
QCoro::Task<Result<AppOnTv>> install(TvSession tv, std::optional<QString> apk);
// Home screen, no screensaver, never asleep; success only when every step did
// and the TV then names Brevant as its home screen. Comes with whether Brevant
// answers the home button, none when the TV cannot say.
QCoro::Task<Result<bool>> applySetup(TvSession tv);
// Comes with Brevant's version read back afterwards.
QCoro::Task<Result<AppOnTv>> uninstall(TvSession tv);
QCoro::Task<Outcome> launch(TvSession tv);

// Brevant on the TV: its version, or that the TV has none.
QCoro::Task<Result<AppOnTv>> readVersion(TvSession tv);

// What the setup changes, as the TV has it now.
struct Setup {
    AppOnTv brevant;
    std::optional<bool> home; // Brevant answers the home button; none without Brevant
    QString sleepTimeout;     // the settings as `settings get` printed them
    QString screensaver;
    QString stayOn;
};
// Fails when the TV did not answer one of the reads.
QCoro::Task<Result<Setup>> readSetup(TvSession tv);
// The setup's steps the TV does not have, in the parent's words ("设为电视的桌面",
// "关掉休眠", …); empty when it has them all.
QStringList undoneSteps(const Setup &setup);

}
