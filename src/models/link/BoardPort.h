#pragma once
#include <QPointer>
#include <QSet>
#include <memory>

#include "tvlink/TvSession.h"

class StateBoard;

// The app's way to the TV: the real adb client, the board's run log and busy
// line. A command that has not answered within a few seconds makes it ask
// whether the TV answers at all (a trivial command, a short limit); a TV that
// does not (asleep with its connection open) ends the command at once, and
// every later command to it, until it answers again.
class BoardPort : public TvPort {
public:
    explicit BoardPort(StateBoard *board) : board_(board) {}

    // How long a command runs before the TV is asked whether it answers at
    // all (4 s), and how long that question may take (3 s); tests shorten them.
    static int &probeAfterMs();
    static int &probeLimitMs();
    // What the parent reads for a TV that does not answer.
    static const QString silentTv;

    QCoro::Task<CmdResult> adb(QStringList args, double timeout, bool show, std::shared_ptr<StopSwitch> stop) override;
    void log(LogKind kind, const QString &text) override;
    void logDetail(LogKind kind, const QString &text) override;
    void busy(const QString &message) override;

    // Whether the TV answers a trivial command now; one that does is no longer silent.
    QCoro::Task<bool> answers(QString serial);
    bool isSilent(const QString &serial) const { return silent_->contains(serial); }

private:
    QPointer<StateBoard> board_;
    std::shared_ptr<QSet<QString>> silent_ = std::make_shared<QSet<QString>>();
};
