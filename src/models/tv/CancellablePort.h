#pragma once
#include <QSet>
#include <memory>

#include "tvlink/TvSession.h"

// The stop the parent has for the operations running on the TV (the 取消 on
// the busy line). Every command an operation runs goes through a port that
// knows its operation's stop: once cancelled, the adb child it waits on is
// ended and no later command starts.
class OperationStop {
public:
    void cancel();
    bool cancelled() const { return cancelled_; }
    // How many commands the operation sent to the TV.
    int sent() const { return sent_; }


private:
    friend class CancellablePort;
    bool cancelled_ = false;
    int sent_ = 0;
    QSet<std::shared_ptr<StopSwitch>> running_;
};

class CancellablePort : public TvPort {
public:
    CancellablePort(std::shared_ptr<TvPort> port, std::shared_ptr<OperationStop> stop)
        : port_(std::move(port)), stop_(std::move(stop))
    {
    }

    QCoro::Task<CmdResult> adb(QStringList args, double timeout, bool show, std::shared_ptr<StopSwitch> stop) override;
    void log(LogKind kind, const QString &text) override { port_->log(kind, text); }
    void logDetail(LogKind kind, const QString &text) override { port_->logDetail(kind, text); }
    void busy(const QString &message) override { port_->busy(message); }

private:
    std::shared_ptr<TvPort> port_;
    std::shared_ptr<OperationStop> stop_;
};
