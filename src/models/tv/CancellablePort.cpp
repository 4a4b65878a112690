#include "CancellablePort.h"

void OperationStop::cancel()
{
    cancelled_ = true;
    const QSet<std::shared_ptr<StopSwitch>> running = std::exchange(running_, {});
    for (const std::shared_ptr<StopSwitch> &command : running)
        command->stop();
}

QCoro::Task<CmdResult> CancellablePort::adb(QStringList args, double timeout, bool show, std::shared_ptr<StopSwitch> stop)
{
    if (stop_->cancelled()) {
        CmdResult never;
        never.stopped = true;
        never.err = QStringLiteral("已取消");
        co_return never;
    }
    if (!stop)
        stop = std::make_shared<StopSwitch>();
    const std::shared_ptr<OperationStop> operation = stop_; // the port may go before the child ends
    operation->running_.insert(stop);
    ++operation->sent_;
    CmdResult result = co_await port_->adb(std::move(args), timeout, show, stop);
    operation->running_.remove(stop);
    if (operation->cancelled())
        result.stopped = true;
    co_return result;
}
