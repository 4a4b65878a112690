#pragma once
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/Outcome.h"
#include "core/Question.h"
#include "features/TvCatalog.h"
#include "models/fields/TvFields.h"
#include "tvlink/AppOnTv.h"
#include "tvlink/TvSession.h"

class StateBoard;
struct ModelState;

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
    QList<QUrl> files = {}; // what a push sends, for the order that carries files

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
    QString told = {};          // what the judging did about it, for the parent (an alert)
};
using TvJudge = std::function<QCoro::Task<TvLeftover>(TvSession tv, TvFields before)>;

// What runs one operation of the catalog (TvCatalog: its words, whether it is
// Brevant's own work, what it keeps) on a TV.
struct TvOperation {
    TvAction action;
    bool TvFields::*busy = nullptr; // the flag the window shows while it runs; none for quick ones
    bool quietWithoutTv = false;     // with no TV it ends silently (the stops) instead of asking for one
    // Checked first, before a TV is looked for, and again when its turn
    // comes: a failure to show ends it there.
    std::function<std::optional<Outcome>(const ModelState &)> ready = {};
    std::function<QCoro::Task<TvDone>(TvContext)> run = {};
    // What the TV has now in the area it works on, in the parent's words,
    // from the fields as read back: what a stopped operation left.
    QString (*now)(const TvFields &) = nullptr;
    // For orders a drop or a stop can leave half-done: how what is left is
    // judged, and the action that finishes it (接着做完). None for the rest.
    TvJudge leftover = {};
    std::optional<TvAction> finish = {};
    // What the order carries beyond its action, part of what makes two orders
    // the same (the questions a push sends); none for most.
    std::function<QString(const ModelState &)> carries = {};
};

// The table: what runs every operation of the catalog, and every reading of
// the TV's state. Orders from buttons, links and the agent all go through
// the row, one at a time per TV (TvFeaturesModel). How a feature is built:
// README, "How a feature is built".
namespace TvFeatureTable {

const TvOperation &operation(TvAction action);
// The busy line while it runs ("正在开启广告拦截…"), from the catalog.
inline const QString &doingOf(TvAction action) { return TvCatalog::operation(action).doing; }

// One reading per feature; a refresh runs them all at once, on one TV. A
// reading of what cannot change while the TV stays connected (its Android
// version) is read once per TV.
struct TvRefresh {
    std::function<QCoro::Task<TvDone>(TvSession)> read;
    bool oncePerTv = false;
};
const QList<TvRefresh> &refreshes();

}
