#pragma once
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "CmdResult.h"
#include "core/StopSwitch.h"
#include "core/LogLine.h"
#include "core/Outcome.h"

// What a TV session needs from the outside world: a way to run adb, a run log
// and a busy line. The app's port runs the real adb; tests put a recording
// stand-in here.
class TvPort {
public:
    virtual ~TvPort() = default;
    // Runs adb with exactly `args`. With `show`, the command line becomes a
    // `cmd` log line and its output an `info` (exit 0) or `warn` line. A
    // `stop` switched on ends the child early.
    virtual QCoro::Task<CmdResult> adb(QStringList args, double timeout, bool show,
                                       std::shared_ptr<StopSwitch> stop = nullptr) = 0;
    virtual void log(LogKind kind, const QString &text) = 0;
    // A command line, or what adb or the TV printed: for the run log file and
    // the log panel's 详情, not the window's main lines.
    virtual void logDetail(LogKind kind, const QString &text) { log(kind, text); }
    virtual void busy(const QString &message) = 0;
};

// One operation's TV: the device chosen when the operation started, and the
// port that reaches it. Every command of the operation goes to this serial,
// even if the window's choice changes while the operation runs.
class TvSession {
public:
    TvSession(QString serial, std::shared_ptr<TvPort> port)
        : serial_(std::move(serial)), port_(std::move(port))
    {
    }

    const QString &serial() const { return serial_; }
    const std::shared_ptr<TvPort> &port() const { return port_; }

    // `args` aimed at this session's device.
    QStringList target(const QStringList &args) const
    {
        return QStringList{QStringLiteral("-s"), serial_} + args;
    }
    QCoro::Task<CmdResult> adb(QStringList args, double timeout = 60, bool show = true) const
    {
        return port_->adb(std::move(args), timeout, show);
    }
    // One shell command line on the TV, quiet.
    QCoro::Task<CmdResult> shell(QString cmd, double timeout = 25) const
    {
        return port_->adb(target({QStringLiteral("shell"), std::move(cmd)}), timeout, false);
    }
    void log(LogKind kind, const QString &text) const { port_->log(kind, text); }
    void logDetail(LogKind kind, const QString &text) const { port_->logDetail(kind, text); }
    void busy(const QString &message) const { port_->busy(message); }

private:
    QString serial_;
    std::shared_ptr<TvPort> port_;
};

// The version name that `dumpsys package` reports for an app on the TV: the
// reading fails when the TV was not reached; its value is none when the TV
// reports no copy.
QCoro::Task<Result<std::optional<QString>>> readPackageVersion(TvSession session, QString package);

// Runs shell command lines one after another, stopping at the first that did
// not do its work. A refusal's own words go to the run log; the failure says
// why in the parent's words.
QCoro::Task<Outcome> runInOrder(TvSession session, QStringList commands);

// Runs one shell command line: success with `done` as its notice, or failure
// with `failurePrefix` followed by why the command did not do its work (in
// the parent's words; what the TV said goes to the run log).
QCoro::Task<Outcome> runOne(TvSession session, QString command, QString failurePrefix, QString done);
