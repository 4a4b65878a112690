#pragma once
#include <QCoroTask>
#include <QStringList>

#include "AdbAnswers.h"
#include "CmdResult.h"
#include "TvSession.h"

// The adb calls that are about the connection rather than one TV: connect,
// disconnect and the device list.
namespace DeviceConnection {

// How a connect went: success with adb's trimmed reply; failure with why in
// the parent's words, or "超时" when adb said nothing; cancelled when the
// parent stopped the wait.
// `adb connect address`, logged; `stop` cancels the wait.
// The value is adb's answer, where it gave one.
QCoro::Task<Result<AdbAnswers::Connect>> connect(TvPort &port, QString address, std::shared_ptr<StopSwitch> stop = nullptr);
// Drops a stale connection and connects again, both quietly; the new answer.
QCoro::Task<Result<AdbAnswers::Connect>> reconnect(TvPort &port, QString address, std::shared_ptr<StopSwitch> stop = nullptr);
// `adb disconnect serial`, logged; its answer does not matter.
QCoro::Task<> disconnect(TvPort &port, QString serial);
// `adb devices -l` run directly, unlogged; empty output when adb failed.
QCoro::Task<QString> listDevices(QString adbPath);

}
