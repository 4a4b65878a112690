#include "DeviceConnection.h"

#include "AdbAnswers.h"
#include "CommandRunner.h"
#include "PlainWords.h"
#include "TvReadings.h"

namespace DeviceConnection {

namespace {
// "connected" also covers adb's "already connected" (whether that TV is
// usable is for the device list to say); a success keeps adb's own words for
// the run log. A TV that asks the parent first fails as waiting for
// permission; any other failure says why in the parent's words.
Result<AdbAnswers::Connect> connectedFrom(const CmdResult &result)
{
    if (result.stopped)
        return {Outcome::cancelledByParent(result.text()), std::nullopt};
    const AdbAnswers::Connect answer = AdbAnswers::connectAnswer(result.out);
    switch (answer) {
    case AdbAnswers::Connect::connected:
    case AdbAnswers::Connect::alreadyConnected:
        return {Outcome::success(result.text()), answer};
    case AdbAnswers::Connect::authFailed:
        return {Outcome::failure(result.text(), Outcome::Why::needsPermission), answer};
    default:
        return {Outcome::failure(result.text().isEmpty() && !result.timedOut ? QStringLiteral("超时")
                                                                             : PlainWords::tvAnswer(result)),
                answer};
    }
}
}

QCoro::Task<Result<AdbAnswers::Connect>> connect(TvPort &port, QString address, std::shared_ptr<StopSwitch> stop)
{
    const QStringList args{QStringLiteral("connect"), address};
    const CmdResult result = co_await port.adb(args, 30, true, std::move(stop));
    co_return connectedFrom(result);
}

QCoro::Task<Result<AdbAnswers::Connect>> reconnect(TvPort &port, QString address, std::shared_ptr<StopSwitch> stop)
{
    const QStringList drop{QStringLiteral("disconnect"), address};
    co_await port.adb(drop, 10, false);
    const QStringList again{QStringLiteral("connect"), address};
    const CmdResult result = co_await port.adb(again, 30, false, std::move(stop));
    co_return connectedFrom(result);
}

QCoro::Task<> disconnect(TvPort &port, QString serial)
{
    const QStringList args{QStringLiteral("disconnect"), serial};
    co_await port.adb(args, 60, true);
}

QCoro::Task<QString> listDevices(QString adbPath)
{
    const QStringList args{QStringLiteral("devices"), QStringLiteral("-l")};
    const CmdResult result = co_await CommandRunner::exec(adbPath, args, 12);
    co_return result.out;
}

}
