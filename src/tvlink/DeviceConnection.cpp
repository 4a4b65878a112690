#include "DeviceConnection.h"

#include "CommandRunner.h"
#include "TvReadings.h"

namespace DeviceConnection {

namespace {
// "connected" also covers adb's "already connected".
Outcome connectedFrom(const CmdResult &result)
{
    if (result.stopped)
        return Outcome::cancelledByParent(result.text());
    if (result.out.contains(QLatin1String("connected")))
        return Outcome::success(result.text());
    return Outcome::failure(result.text().isEmpty() ? QStringLiteral("超时") : result.text());
}
}

QCoro::Task<Outcome> connect(TvPort &port, QString address, std::shared_ptr<StopSwitch> stop)
{
    const QStringList args{QStringLiteral("connect"), address};
    const CmdResult result = co_await port.adb(args, 30, true, std::move(stop));
    co_return connectedFrom(result);
}

QCoro::Task<Outcome> reconnect(TvPort &port, QString address, std::shared_ptr<StopSwitch> stop)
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

QCoro::Task<QStringList> scan(TvPort &port)
{
    const QStringList args{QStringLiteral("mdns"), QStringLiteral("services")};
    const CmdResult result = co_await port.adb(args, 20, false);
    port.log(LogKind::cmd, QStringLiteral("adb mdns services"));
    co_return TvReadings::mdnsServices(result.out);
}

}
