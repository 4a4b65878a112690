#include "CommandRunner.h"

#include "core/SystemTools.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QThread>
#include <QPointer>
#include <QProcess>
#include <QStringDecoder>
#include <QCoroFuture>
#include <QCoroSignal>

#include <chrono>
#include <memory>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace CommandRunner {

namespace {

using namespace std::chrono_literals;

QString decodeUtf8OrEmpty(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

// The child leads its own process group, so a signal to the group also reaches
// anything it started (a shell's children would otherwise keep the pipes open).
void signalGroup(const QProcess &process, int sig)
{
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), sig);
}

// Waits until the process has finished or `deadline` passes, whichever is first.
QCoro::Task<> finishedOrDeadline(QProcess *process, QDeadlineTimer deadline)
{
    // Timers may fire a little early, so loop until the deadline really passed.
    while (process->state() != QProcess::NotRunning && !deadline.hasExpired()) {
        const auto left = std::max<std::chrono::milliseconds>(
            1ms, std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()));
        co_await qCoro(process, &QProcess::finished, left);
    }
}

}

double &timeLimitScale()
{
    static double scale = 1.0;
    return scale;
}

namespace {

// Starts the child and sees it through, on the thread that calls it.
QObject &launcher();

// The environment children run in: this one, but a PATH without empty or
// relative entries, which would name whatever folder the app started in.
QProcessEnvironment childEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment(); // as it is now: the app sets adb's port
    QStringList kept;
    for (const QString &entry : env.value(QStringLiteral("PATH")).split(QLatin1Char(':')))
        if (entry.startsWith(QLatin1Char('/')))
            kept.append(entry);
    env.insert(QStringLiteral("PATH"), kept.isEmpty() ? SystemTools::fixedPath() : kept.join(QLatin1Char(':')));
    return env;
}

// Why a program did not start, in the parent's words (the system's own
// words are English).
QString whyNotStarted(const QString &path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return QStringLiteral("文件不存在。重新安装本 App 后再试。");
    if (!file.isFile() || !file.isExecutable())
        return QStringLiteral("这个文件不能运行（不是程序，或没有运行权限）。重新安装本 App 后再试。");
    return QStringLiteral("系统没让它启动。重启电脑后再试。");
}

QCoro::Task<CmdResult> runChild(QString path, QStringList args, QByteArray input, std::chrono::milliseconds limit,
                                std::shared_ptr<StopSwitch> stop)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(path);
    process->setArguments(args);
    if (input.isEmpty())
        process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessEnvironment(childEnvironment());
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    process->start(input.isEmpty() ? QIODevice::ReadOnly : QIODevice::ReadWrite);
    while (process->state() == QProcess::Starting)
        co_await qCoro(process.get(), &QProcess::stateChanged);

    if (process->state() == QProcess::NotRunning && process->error() == QProcess::FailedToStart) {
        CmdResult failed;
        failed.err = QStringLiteral("无法运行 ") + path + QStringLiteral("：") + whyNotStarted(path);
        co_return failed;
    }

    if (!input.isEmpty()) {
        process->write(input);
        process->closeWriteChannel(); // sent once the pipe takes it, then end of file
    }

    // A stop ends the wait below at once: the child is killed. A child that
    // finished on its own first keeps its own result.
    if (stop) {
        stop->attach([guard = QPointer<QProcess>(process.get())] {
            QMetaObject::invokeMethod(&launcher(), [guard] {
                if (guard)
                    signalGroup(*guard, SIGKILL); // the child and anything it started
            });
        });
    }
    co_await finishedOrDeadline(process.get(), QDeadlineTimer(limit));
    if (stop)
        stop->detach();
    const bool stopped = stop && stop->stopped() && process->state() == QProcess::NotRunning
                         && process->exitStatus() == QProcess::CrashExit;

    const bool timedOut = process->state() != QProcess::NotRunning;
    if (timedOut) {
        signalGroup(*process, SIGTERM);
        co_await finishedOrDeadline(process.get(), QDeadlineTimer(400ms));
        if (process->state() != QProcess::NotRunning) {
            signalGroup(*process, SIGKILL);
            while (process->state() != QProcess::NotRunning)
                co_await qCoro(process.get(), &QProcess::finished);
        }
    }

    CmdResult result;
    result.out = decodeUtf8OrEmpty(process->readAllStandardOutput());
    result.err = decodeUtf8OrEmpty(process->readAllStandardError());
    // For a child ended by a signal Qt reports the signal number as the exit code.
    result.code = process->exitCode();
    result.timedOut = timedOut;
    if (timedOut)
        result.limitSeconds = int((limit.count() + 999) / 1000);
    result.stopped = stopped;
    co_return result;
}

// Starting a child suspends the starting thread until the child has replaced
// itself with the program (Qt starts children with vfork). On a machine whose
// cores are busy that wait can reach tens of milliseconds, so children are
// started and watched on a thread of their own, never on the UI thread. The
// thread lives as long as the process.
QObject &launcher()
{
    static QObject *context = [] {
        auto *thread = new QThread;
        thread->setObjectName(QStringLiteral("child processes"));
        thread->start();
        auto *object = new QObject;
        object->moveToThread(thread);
        return object;
    }();
    return *context;
}

QCoro::Task<> runOnLauncher(QString path, QStringList args, QByteArray input, std::chrono::milliseconds limit,
                            std::shared_ptr<StopSwitch> stop, std::shared_ptr<QPromise<CmdResult>> promise)
{
    promise->addResult(co_await runChild(std::move(path), std::move(args), std::move(input), limit, std::move(stop)));
    promise->finish();
}

}

QCoro::Task<CmdResult> exec(QString path, QStringList args, double timeout, std::shared_ptr<StopSwitch> stop)
{
    return execWithInput(std::move(path), std::move(args), QByteArray(), timeout, std::move(stop));
}

QCoro::Task<CmdResult> execWithInput(QString path, QStringList args, QByteArray input, double timeout,
                                     std::shared_ptr<StopSwitch> stop)
{
    const auto limit = std::chrono::milliseconds(static_cast<qint64>(std::max(0.0, timeout * timeLimitScale()) * 1000.0));
    auto promise = std::make_shared<QPromise<CmdResult>>();
    QFuture<CmdResult> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        &launcher(), [path, args, input, limit, stop, promise] { runOnLauncher(path, args, input, limit, stop, promise); },
        Qt::QueuedConnection);
    co_return co_await future;
}

}
