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

// What the window shows of the chosen TV, as read from it (and what the app
// keeps and knows about that TV): all of it goes back to unread when the
// parent disconnects.
#define QRL_TV_READ_FIELDS(X)                                                                      \
    X(AppOnTv, installedVersion, AppOnTv())                                                        \
    X(std::optional<bool>, homeTaken, std::nullopt)                                               \
    X(std::optional<QString>, dnsMode, std::nullopt)                                              \
    X(QString, dnsSpecifier, QString())                                                            \
    X(qint64, androidSdk, 0)                                                                       \
    X(QString, androidRelease, QString())                                                          \
    X(bool, screensaverOn, false)                                                                  \
    X(QString, screensaverComponents, QString())                                                   \
    X(AppOnTv, ticaraVersion, AppOnTv())                                                           \
    X(bool, clockOverlayRunning, false)                                                            \
    X(QStringList, musicTracks, QStringList())                                                     \
    X(QStringList, keptSettings, QStringList())                                                    \
    X(QString, unfinishedOrder, QString())

// The orders under way: each operation's busy flag while it runs, and for
// the busy line what the order running now is doing and how many wait.
#define QRL_TV_ORDER_FIELDS(X)                                                                     \
    X(bool, installing, false)                                                                     \
    X(bool, adBusy, false)                                                                         \
    X(bool, screensaverBusy, false)                                                                \
    X(bool, ticaraBusy, false)                                                                     \
    X(bool, musicBusy, false)                                                                      \
    X(bool, pushing, false)                                                                        \
    X(QString, tvOrderDoing, QString())                                                            \
    X(int, tvOrdersWaiting, 0)

#define QRL_TV_FIELDS(X) QRL_TV_READ_FIELDS(X) QRL_TV_ORDER_FIELDS(X)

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

// What an order cut short (a drop, a stop, a refusal) left on its TV, judged
// from a fresh read. Nothing is decided from a read the TV did not answer.
struct TvLeftover {
    bool known = false;         // every read answered
    QString undone;             // what is still to do, in the parent's words; empty: nothing
    QList<TvReadBack> readBack; // what the reads showed
};
using TvJudge = std::function<QCoro::Task<TvLeftover>(TvSession tv, TvFields before)>;

// One entry of the table: everything about one operation lives in its row.
struct TvOperation {
    QString doing;                  // the busy line while it runs ("正在开启广告拦截…")
    bool TvFields::*busy = nullptr; // the flag the window shows while it runs; none for quick ones
    bool quietWithoutTv = false;     // with no TV it ends silently (the stops) instead of asking for one
    // Checked first, before a TV is looked for, and again when its turn
    // comes: a failure to show ends it there.
    std::function<std::optional<Outcome>(const ModelState &)> ready{};
    std::function<QCoro::Task<TvDone>(TvContext)> run;
    // What the TV has now in the area it works on, in the parent's words,
    // from the fields as read back: what a stopped operation left.
    QString (*now)(const TvFields &) = nullptr;
    // For orders a drop or a stop can leave half-done: how what is left is
    // judged, and the action that finishes it (接着做完). None for the rest.
    TvJudge leftover{};
    std::optional<TvAction> finish{};
};

// The table: every operation on the TV, and every reading of its state.
//
// A new feature touches these places and no others:
//  - its unit in src/features (read, change; a pure reader in TvReadings for
//    what the TV prints, with a captured sample);
//  - its fields above: a reading in QRL_TV_READ_FIELDS (cleared on a
//    disconnect by itself), a busy flag in QRL_TV_ORDER_FIELDS;
//  - its TvAction, its row in makeTable() (TvFeatureTable.cpp: busy words,
//    flag, run, what the area has now, how a cut order is judged) and its
//    reading in refreshes();
//  - its page in src/ui/pages, and its test (tests/tst_feature_decisions.cpp).
// Orders from buttons, links and the agent all go through the row, one at a
// time per TV (TvFeaturesModel).
namespace TvFeatureTable {

const TvOperation &operation(TvAction action);

// One reading per feature; a refresh runs them all at once, on one TV.
using TvRefresh = std::function<QCoro::Task<TvDone>(TvSession)>;
const QList<TvRefresh> &refreshes();

}
