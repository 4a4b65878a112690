#include "FirstConnection.h"

#include <QCoroTimer>
#include <QDeadlineTimer>
#include <chrono>

#include "models/board/StateBoard.h"
#include "tvlink/AdbAccess.h"
#include "tvlink/CommandRunner.h"
#include "tvlink/DeviceConnection.h"
#include "tvlink/DeviceList.h"

using namespace std::chrono_literals;

namespace FirstConnection {

int &waitMs()
{
    static int wait = 90000;
    return wait;
}

const QString prompt = QStringLiteral("电视上弹出了「允许 USB 调试吗？」——用遥控器选「允许」（勾上「始终允许」，下次就不用再按）");
const QString waitingLine = QStringLiteral("正在等电视上的「允许」…");

namespace {

// However adb names the TV at `address` (by its mDNS name too, when its guid is known).
QCoro::Task<std::optional<DeviceList::State>> stateOf(QString address, FirstConnection::Guids guids)
{
    const auto path = AdbAccess::adbPath();
    if (!path)
        co_return std::nullopt;
    const QString listing = co_await DeviceConnection::listDevices(*path);
    co_return DeviceList::stateOf(listing, address, guids ? guids() : TvIdentity::Guids());
}

// Until adb lists the TV as usable, the parent stops the wait, or the time runs out.
QCoro::Task<Outcome> waitForPermission(std::shared_ptr<TvPort> port, QPointer<StateBoard> board, QString address,
                                       FirstConnection::Guids guids, std::shared_ptr<StopSwitch> stop)
{
    if (board) {
        board->log(LogKind::warn, prompt);
        board->busy(waitingLine);
        board->set(&LinkFields::waitingForAllow, address);
    }
    // The banner stays until the TV is allowed, refused, or the wait ends.
    const auto waitEnds = [board] {
        if (board)
            board->set(&LinkFields::waitingForAllow, QString());
    };
    const QDeadlineTimer deadline(qint64(waitMs() * CommandRunner::timeLimitScale()));
    while (!deadline.hasExpired()) {
        if (stop && stop->stopped()) {
            waitEnds();
            co_return Outcome::cancelledByParent(QString());
        }
        if (co_await stateOf(address, guids) == DeviceList::State::device) {
            waitEnds();
            co_return Outcome::success(QStringLiteral("connected to ") + address);
        }
        co_await QCoro::sleepFor(std::min<std::chrono::milliseconds>(
            500ms, std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration())));
    }
    waitEnds();
    if (stop && stop->stopped())
        co_return Outcome::cancelledByParent(QString());
    // The TV asks again only on a new connection.
    co_await DeviceConnection::disconnect(*port, address);
    co_return Outcome::failure(QStringLiteral("电视没有允许这台电脑连接（选了「拒绝」，或 ") + QString::number(waitMs() / 1000)
                                   + QStringLiteral(" 秒内没有选）。\n再点一次「连接」，电视会重新弹出「允许 USB 调试吗？」，"
                                                    "请用遥控器选「允许」。没看到提示的话，在电视的「开发者选项」里点"
                                                    "「撤销 USB 调试授权」后再连接。"),
                               Outcome::Why::needsPermission);
}

}

QCoro::Task<Outcome> settle(std::shared_ptr<TvPort> port, QPointer<StateBoard> board, QString address,
                            Result<AdbAnswers::Connect> answer, FirstConnection::Guids guids, std::shared_ptr<StopSwitch> stop)
{
    if (answer.outcome.ok && answer.value == AdbAnswers::Connect::alreadyConnected) {
        const std::optional<DeviceList::State> state = co_await stateOf(address, guids);
        // A TV that slept and woke up: a fresh connection reaches it.
        if (state == DeviceList::State::offline)
            answer = co_await DeviceConnection::reconnect(*port, address, stop);
        else if (state == DeviceList::State::unauthorized)
            answer.outcome = Outcome::failure(answer.outcome.message, Outcome::Why::needsPermission);
    }
    if (answer.outcome.why == Outcome::Why::needsPermission)
        co_return co_await waitForPermission(port, board, address, guids, stop);
    co_return answer.outcome;
}

}
