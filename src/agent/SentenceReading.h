#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A parent's sentence read as requests, before any is planned: what each
// part of it wants of which thing on the TV, whether it was refused or kept,
// asked for later, or is something the app cannot do. Pure.
namespace SentenceReading {

enum class Want {
    adsOn,
    adsOff,
    clockInstall,
    clockShow, // opened where it is on the TV, else installed
    clockHide,
    clockUninstall,
    saverQuiz,
    saverClock,
    saverOff,
    musicPlay,
    musicStop,
    musicClear,
    musicInstall,
    questions,    // a new set, or only the count or the minutes
    questionsNot, // questions refused: no action, the parent is asked what they mean
    studyInstall,
    studyOpen,
    studyUninstall,
    studyUnlockAsked, // the lock turned off: asked back
    status,
    whatCanBeDone,
    kept,    // refused or kept as it is: nothing changes
    unclear, // the thing named with no verb the planner knows: asked back
    cannot,  // something the app has no action for
};

enum class Subject { ads, clock, saver, music, questions, study, status, other };

enum class Cannot { volume, brightness, channel, password, power, size, none };

struct Intent {
    Want want;
    Subject subject;
    bool first = false; // said with 先
    bool later = false; // asked for a time to come
    QString words;      // for questions: every wording that asked for them
    std::optional<int> count;
    std::optional<int> minutes;
    Cannot cannot = Cannot::none;
};

// `sentence`: lower case, in the planner's words, its numbers and times
// marked (SpokenNumbers::marked).
QList<Intent> intentsOf(const QString &sentence);

// The sentence with the words that only look like the planner's (开关,
// 别的歌, 问题, 放学) blanked.
QString withoutLookAlikes(QString sentence);

}
