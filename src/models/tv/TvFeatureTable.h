#pragma once
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/Outcome.h"
#include "core/Question.h"
#include "models/board/Fields.h"
#include "tvlink/AppOnTv.h"
#include "tvlink/TvSession.h"

class StateBoard;
struct ModelState;

// What the window shows of the chosen TV, as read from it, and the flags of
// the operations under way on it.
#define QRL_TV_FIELDS(X)                                                                           \
    X(AppOnTv, installedVersion, AppOnTv())                                                        \
    X(bool, installing, false)                                                                     \
    X(std::optional<bool>, homeTaken, std::nullopt)                                               \
    X(std::optional<QString>, dnsMode, std::nullopt)                                              \
    X(QString, dnsSpecifier, QString())                                                            \
    X(qint64, androidSdk, 0)                                                                       \
    X(QString, androidRelease, QString())                                                          \
    X(bool, adBusy, false)                                                                         \
    X(bool, screensaverOn, false)                                                                  \
    X(QString, screensaverComponents, QString())                                                   \
    X(bool, screensaverBusy, false)                                                                \
    X(AppOnTv, ticaraVersion, AppOnTv())                                                           \
    X(bool, ticaraBusy, false)                                                                     \
    X(bool, clockOverlayRunning, false)                                                            \
    X(QStringList, musicTracks, QStringList())                                                     \
    X(bool, musicBusy, false)                                                                      \
    X(bool, pushing, false)                                                                        \
    X(QStringList, keptSettings, QStringList())                                                    \
    X(QString, unfinishedOrder, QString())

struct TvFields {
    QRL_TV_FIELDS(QRL_DECLARE_FIELD)
};

// Everything the app does to a TV.
enum class TvAction {
    installStudy,
    setUpStudy,
    installAndSetUpStudy,
    uninstallStudy,
    restoreOriginals,
    launchStudy,
    adBlockOn,
    adBlockOff,
    quizScreensaverOn,
    quizScreensaverOff,
    clockInstall,
    clockShow,
    clockHide,
    clockAsScreensaver,
    clockUninstall,
    musicPlay,
    musicStop,
    musicClear,
    questionsPush,
    questionsReset,
};

// One change of the published TV fields, made from what a TV read back.
using TvReadBack = std::function<void(StateBoard &)>;

// What one operation did on one TV: how it ended, and what that TV read back.
// The read-backs are applied only while that TV is still the chosen one.
struct TvDone {
    Outcome outcome;
    QList<TvReadBack> readBack;
};

// What an operation has while it runs: its TV (the one chosen when the order
// started, kept to its last step), and the board, to ask the parent before
// what cannot be undone or to tell a step that ended.
struct TvContext {
    TvSession tv;
    QPointer<StateBoard> board; // gone once the app closes while the TV answers
    std::function<bool(const TvSession &)> stillChosen;

    // Applies what this TV read back, while it is still the chosen one.
    void apply(const QList<TvReadBack> &readBack) const;
    // Applies a step's read-back and shows how it ended; returns its outcome.
    Outcome show(const TvDone &done) const;
    // Asks the parent; the way out when the app is closing.
    QCoro::Task<int> ask(Question question) const;
};

// One entry of the table.
struct TvOperation {
    bool TvFields::*busy = nullptr; // the flag the window shows while it runs; none for quick ones
    bool quietWithoutTv = false;     // with no TV it ends silently (the stops) instead of asking for one
    // Checked first, before a TV is looked for: a failure to show ends it there.
    std::function<std::optional<Outcome>(const ModelState &)> ready;
    std::function<QCoro::Task<TvDone>(TvContext)> run;
};

// The table: every operation on the TV, and every reading of its state.
// Adding a feature means adding its fields above, its entries in the table
// (TvFeatureTable.cpp), its page and its test.
namespace TvFeatureTable {

const TvOperation &operation(TvAction action);

// One reading per feature; a refresh runs them all at once, on one TV.
using TvRefresh = std::function<QCoro::Task<TvDone>(TvSession)>;
const QList<TvRefresh> &refreshes();

}
