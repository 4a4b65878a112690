#pragma once
#include <QCoroTask>
#include <QStringList>

#include "CmdResult.h"
#include "TvSession.h"

// The adb calls that are about the connection rather than one TV: connect,
// disconnect, the device list and the network scan.
namespace DeviceConnection {

struct Connected {
    bool ok = false;
    QString text; // adb's trimmed reply
    bool cancelled = false; // the parent stopped the wait
    // Why it did not connect: adb's reply, or a time-out when it said nothing.
    QString reason() const { return text.isEmpty() ? QStringLiteral("超时") : text; }
};
// `adb connect address`, logged; `stop` cancels the wait.
QCoro::Task<Connected> connect(TvPort &port, QString address, std::shared_ptr<StopSwitch> stop = nullptr);
// Drops a stale connection and connects again, both quietly; the new answer.
QCoro::Task<Connected> reconnect(TvPort &port, QString address, std::shared_ptr<StopSwitch> stop = nullptr);
// `adb disconnect serial`, logged; its answer does not matter.
QCoro::Task<> disconnect(TvPort &port, QString serial);
// `adb devices -l` run directly, unlogged; empty output when adb failed.
QCoro::Task<QString> listDevices(QString adbPath);
// The adb services announced on the network (`adb mdns services`).
QCoro::Task<QStringList> scan(TvPort &port);

}
