#pragma once
#include <QStringList>
#include <QCoroTask>

#include <memory>

#include "CmdResult.h"
#include "core/StopSwitch.h"

namespace CommandRunner {

// Runs `path` with exactly `args` (no shell), collects both output streams and
// enforces `timeout` seconds: at the deadline the child's process group gets
// SIGTERM, and SIGKILL 0.4 s later. Never fails: a child that could not start
// gives code -1 and "无法运行 <path>：<reason>" at once. The child is started
// and watched on a thread of its own; the caller's thread only awaits the result.
// A `stop` switched on ends the child as the time limit would, and the result
// says `stopped`.
QCoro::Task<CmdResult> exec(QString path, QStringList args, double timeout = 60,
                            std::shared_ptr<StopSwitch> stop = nullptr);

// The same, with `input` on the child's standard input (then end of file):
// for what must never be on a command line, such as a pairing code.
QCoro::Task<CmdResult> execWithInput(QString path, QStringList args, QByteArray input, double timeout = 60,
                                     std::shared_ptr<StopSwitch> stop = nullptr);

// Every time limit is multiplied by this (1 unless changed). The fault soak
// shrinks the limits so that a stalled TV outlasts them within seconds.
double &timeLimitScale();

}
