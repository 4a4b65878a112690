#include "BoardPort.h"

#include <QTimer>
#include <chrono>

#include "models/board/StateBoard.h"
#include "tvlink/AdbAccess.h"
#include "tvlink/CommandRunner.h"

namespace {

// The serial an adb command line aims at ("-s SERIAL …"); empty for the
// commands about the connection itself (connect, devices).
QString targetOf(const QStringList &args)
{
    return args.size() >= 2 && args.first() == QLatin1String("-s") ? args.at(1) : QString();
}

CmdResult unanswered()
{
    CmdResult result;
    result.err = BoardPort::silentTv;
    result.noAnswer = true;
    return result;
}

struct Watch {
    bool finished = false;
    bool probing = false;
    bool silent = false;
};

// Is the TV there at all? Asked while a command runs; when it is not, the
// command is stopped.
QCoro::Task<> probe(QString adb, QString serial, std::shared_ptr<Watch> state, std::shared_ptr<StopSwitch> stop)
{
    if (state->probing)
        co_return;
    state->probing = true;
    const QStringList echo{QStringLiteral("-s"), serial, QStringLiteral("shell"), QStringLiteral("echo"), QStringLiteral("ok")};
    const CmdResult answer = co_await CommandRunner::exec(adb, echo, BoardPort::probeLimitMs() / 1000.0);
    state->probing = false;
    if (state->finished)
        co_return;
    if (answer.out.trimmed() != QLatin1String("ok")) {
        state->silent = true;
        stop->stop();
    }
}

}

int &BoardPort::probeAfterMs()
{
    static int wait = 4000;
    return wait;
}

int &BoardPort::probeLimitMs()
{
    static int limit = 3000;
    return limit;
}

const QString BoardPort::silentTv = QStringLiteral("电视没有回应（可能休眠了）");

QCoro::Task<CmdResult> BoardPort::adb(QStringList args, double timeout, bool show, std::shared_ptr<StopSwitch> stop)
{
    const auto path = AdbAccess::adbPath();
    if (!path) {
        log(LogKind::error, AdbAccess::missingAdbMessage);
        co_return CmdResult{QString(), AdbAccess::missingAdbMessage, -1};
    }
    const QString serial = targetOf(args);
    if (!serial.isEmpty() && silent_->contains(serial))
        co_return unanswered(); // the order ends now, not command by command
    if (show)
        logDetail(LogKind::cmd, QStringLiteral("adb ") + args.join(QLatin1Char(' ')));

    auto state = std::make_shared<Watch>();
    if (!stop)
        stop = std::make_shared<StopSwitch>();
    // After a while, and then again each while, the TV is asked whether it
    // answers at all. The timer ends with the command.
    QTimer watch;
    watch.setInterval(std::chrono::milliseconds(qint64(probeAfterMs() * CommandRunner::timeLimitScale())));
    QObject::connect(&watch, &QTimer::timeout, [adb = *path, serial, state, stop] { probe(adb, serial, state, stop); });
    if (!serial.isEmpty())
        watch.start();
    const std::shared_ptr<QSet<QString>> silent = silent_; // the port may be gone when the child ends
    CmdResult result = co_await CommandRunner::exec(*path, args, timeout, stop);
    watch.stop();
    state->finished = true;
    if (state->silent) {
        silent->insert(serial);
        result = unanswered();
        if (board_) {
            board_->set(&LinkFields::silentTv, serial);
            board_->log(LogKind::warn, silentTv + QStringLiteral("：") + serial);
        }
    }
    if (show) {
        const QString t = result.text();
        if (!t.isEmpty())
            logDetail(result.code != 0 ? LogKind::warn : LogKind::info, t);
    }
    co_return result;
}

void BoardPort::log(LogKind kind, const QString &text)
{
    if (board_)
        board_->log(kind, text);
}

void BoardPort::logDetail(LogKind kind, const QString &text)
{
    if (board_)
        board_->log(kind, text, true);
}

void BoardPort::busy(const QString &message)
{
    if (board_)
        board_->busy(message);
}

QCoro::Task<bool> BoardPort::answers(QString serial)
{
    const auto path = AdbAccess::adbPath();
    if (!path)
        co_return false;
    const std::shared_ptr<QSet<QString>> silent = silent_;
    const QStringList probe{QStringLiteral("-s"), serial, QStringLiteral("shell"), QStringLiteral("echo"), QStringLiteral("ok")};
    const CmdResult answer = co_await CommandRunner::exec(*path, probe, probeLimitMs() / 1000.0);
    const bool there = answer.out.trimmed() == QLatin1String("ok");
    if (there) {
        silent->remove(serial);
        if (board_ && board_->state().silentTv == serial)
            board_->set(&LinkFields::silentTv, QString());
    }
    co_return there;
}
