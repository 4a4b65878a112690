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

class StateBoard;
class TvLinkModel;

// Everything done to the TV, each operation forwarded the one way: take the
// session, raise the busy flag, run, apply the read-back only while that TV
// is still chosen, show the outcome.
class TvFeaturesModel : public QObject {
    Q_OBJECT
public:
    TvFeaturesModel(StateBoard &board, TvLinkModel &link, QObject *parent = nullptr);

    // The operation on the TV chosen now; with none, the alert asks for one
    // (a stop ends silently instead).
    QCoro::Task<Outcome> run(TvAction action);
    // The operation on `tv`: every step of an order stays on the TV it started with.
    QCoro::Task<Outcome> runOn(TvSession tv, TvAction action);

    // Everything the window shows about the chosen TV, read at once.
    QCoro::Task<> refreshAll();
    // Stops the operation running on the TV (the 取消 on the busy line): the
    // adb child it waits on ends, no later step starts, and what the TV now has
    // is read back.
    void cancel();

    // An order a drop left half-done on this TV (setup without its home, an
    // ad block without its host) is named in `unfinishedOrder` when the TV is
    // back; this runs it again.
    QCoro::Task<Outcome> finishUnfinished();

    // Forgets what was read from the TV the parent disconnected from.
    void forgetTv();

    // Music from the computer. The window supplies the file chooser: it
    // resolves to the chosen files, or none when the parent cancels.
    using MusicChooser = std::function<QCoro::Task<std::optional<QList<QUrl>>>()>;
    void setMusicChooser(MusicChooser chooser) { musicChooser_ = std::move(chooser); }
    QCoro::Task<Outcome> chooseAndPushMusic();
    QCoro::Task<Outcome> pushMusic(QList<QUrl> urls);

private:
    TvContext contextFor(TvSession tv);
    QCoro::Task<> readAndroidReleaseOnce(TvSession tv);
    QList<QUrl> musicAmong(const QList<QUrl> &urls);
    // An order that failed or was stopped may have left the TV half-changed;
    // what it left is judged from what the TV reads back.
    void rememberIfHalfDone(const QString &serial, TvAction action, const TvFields &before, bool ok);
    QCoro::Task<> noticeHalfDone(TvSession tv);
    QCoro::Task<Outcome> stoppedByParent(TvAction area);
    // A new stop for an operation starting now, ended by cancel().
    std::shared_ptr<OperationStop> started();

    StateBoard &board_;
    TvLinkModel &link_;
    MusicChooser musicChooser_;
    std::optional<QString> androidReleaseOf_; // the TV whose Android version is shown
    std::vector<std::shared_ptr<OperationStop>> running_; // the operations the 取消 ends
    struct HalfDone {
        TvAction action;
        TvFields before; // the TV as read before the order
    };
    QHash<QString, HalfDone> halfDone_; // by serial
};
