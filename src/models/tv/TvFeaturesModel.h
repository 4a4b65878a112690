#pragma once
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>
#include <functional>
#include <optional>

#include <memory>
#include <vector>

#include "CancellablePort.h"
#include "TvFeatureTable.h"
#include "TvOrderQueue.h"

class StateBoard;
class TvLinkModel;
class TvFeaturesModel;

// The steps of one order, run on its TV with its stop: every step is an
// operation of the table, forwarded the one way (busy flag, run, read-back
// applied while that TV is still chosen, outcome shown).
class TvSteps {
public:
    QCoro::Task<Outcome> run(TvAction action, QList<QUrl> files = {}) const;
    const ModelState &state() const;
    bool alive() const { return model_ != nullptr; }

private:
    friend class TvFeaturesModel;
    TvSteps(TvFeaturesModel *model, TvSession tv, std::shared_ptr<OperationStop> stop);
    QPointer<TvFeaturesModel> model_;
    TvSession tv_;
    std::shared_ptr<OperationStop> stop_;
};

// An order of one or more steps on one TV, queued as one: `actions` says what
// it may run and `detail` what it runs them on (two orders with the same
// actions and detail are the same order), `doing` is the busy line while it runs.
struct TvOrder {
    QList<TvAction> actions;
    QString doing;
    std::function<QCoro::Task<Outcome>(TvSteps)> steps;
    QString detail = {};
};

// An order for the flip clock: `then` (show it, make it the screensaver),
// installing the clock first when the TV is known to be without it.
TvOrder clockOrder(TvAction then);

// Everything done to the TV. Orders to one TV (buttons, links, the agent,
// 接着做完) run one at a time in the order they came; reads for the window
// run beside them.
class TvFeaturesModel : public QObject {
    Q_OBJECT
public:
    TvFeaturesModel(StateBoard &board, TvLinkModel &link, QObject *parent = nullptr);

    // The operation on the TV chosen now; with none, the alert asks for one
    // (a stop ends silently instead).
    QCoro::Task<Outcome> run(TvAction action);
    // The operation on `tv`: every step of an order stays on the TV it started with.
    QCoro::Task<Outcome> runOn(TvSession tv, TvAction action);
    // An order of several steps on `tv`, or on the TV chosen now.
    QCoro::Task<Outcome> order(TvSession tv, TvOrder order);
    QCoro::Task<Outcome> order(TvOrder order);

    // Everything the window shows about the chosen TV, read at once. A
    // refresh asked for while one runs comes after it; more join that one.
    QCoro::Task<> refreshAll();
    // Stops the order the busy line names (the 取消 beside it), on its TV
    // only: the adb child it waits on ends, no later step starts, and what
    // the TV now has is read back. Orders still waiting, and other TVs'
    // orders, go on.
    void cancel();

    // An order a drop or a stop left half-done on this TV (a setup without
    // all its steps, an ad block without its host) is named in
    // `unfinishedOrder` once the TV answers again; this finishes it.
    QCoro::Task<Outcome> finishUnfinished();
    // The device check found the chosen TV there: an order left half-done
    // on it and not judged yet is judged now.
    QCoro::Task<> tvStillThere();

    // Forgets what was read from the TV the parent disconnected from.
    void forgetTv();
    // A reading made once per TV has been made on this one.
    void markReadOnce(qsizetype reading, const QString &serial);

    // Music from the computer. The window supplies the file chooser: it
    // resolves to the chosen files, or none when the parent cancels.
    using MusicChooser = std::function<QCoro::Task<std::optional<QList<QUrl>>>()>;
    void setMusicChooser(MusicChooser chooser) { musicChooser_ = std::move(chooser); }
    QCoro::Task<Outcome> chooseAndPushMusic();
    QCoro::Task<Outcome> pushMusic(QList<QUrl> urls);

private:
    friend class TvSteps;
    TvContext contextFor(TvSession tv);
    QCoro::Task<Outcome> step(TvSession tv, std::shared_ptr<OperationStop> stop, TvAction action, QList<QUrl> files);
    QCoro::Task<Outcome> runOrder(TvSession tv, std::function<QCoro::Task<Outcome>(TvSteps)> steps);
    QCoro::Task<Outcome> readEverything(TvSession tv);
    QList<QUrl> musicAmong(const QList<QUrl> &urls);
    // An order that failed or was stopped may have left the TV half-changed;
    // what it left is judged from what the TV reads back.
    void rememberIfHalfDone(const QString &serial, TvAction action, const TvFields &before, bool whole);
    QCoro::Task<> noticeHalfDone(TvSession tv);
    QCoro::Task<Outcome> stoppedByParent(TvAction area);
    void showOrders();

    StateBoard &board_;
    TvLinkModel &link_;
    MusicChooser musicChooser_;
    TvOrderQueue orders_;
    TvOrderQueue reads_;
    QHash<qsizetype, QString> readOnce_; // a reading made once per TV → the TV it was made on
    struct Running {
        QString serial; // the TV it runs on
        std::shared_ptr<OperationStop> stop;
    };
    std::vector<Running> running_; // the orders a 取消 can end
    struct HalfDone {
        TvAction action;
        TvFields before; // the TV as read before the order
    };
    QHash<QString, HalfDone> halfDone_; // by serial
    QHash<QString, HalfDone> judgedRunning_; // orders running now that a cut would leave half-done, by serial
    // Both, in the state folder: what a quit or a crash left is judged at the next start.
    void writeJournal() const;
};
