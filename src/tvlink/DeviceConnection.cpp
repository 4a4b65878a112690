#include "DeviceConnection.h"

#include "CommandRunner.h"
#include "TvReadings.h"

namespace DeviceConnection {

QCoro::Task<Connected> connect(TvPort &port, QString address)
{
    const QStringList args{QStringLiteral("connect"), address};
    const CmdResult result = co_await port.adb(args, 30, true);
    // "connected" also covers adb's "already connected".
    Connected answer;
    answer.ok = result.out.contains(QLatin1String("connected"));
    answer.text = result.text();
    co_return answer;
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
