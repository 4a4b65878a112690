#pragma once
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include "tvsim/SimulatedTv.h"
#include "tvsim/TvShell.h"
#include "TestSupport.h"
#include "tvlink/CommandRunner.h"

namespace TestSupport {

inline const QString kRealAdb = QStringLiteral("/usr/bin/adb");

// Stops the adb server on `port` when it goes out of scope, and also when the
// test dies first (a crash, a time-out's abort, a kill): a small watcher
// outside the test stops it once the test's process is gone.
class AdbServerStop {
public:
    explicit AdbServerStop(quint16 port) : port_(port)
    {
        const QString watcher = QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; exec %2 -P %3 kill-server >/dev/null 2>&1")
                                    .arg(QCoreApplication::applicationPid())
                                    .arg(kRealAdb)
                                    .arg(port_);
        QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), watcher});
    }
    ~AdbServerStop() { QProcess::execute(kRealAdb, {"-P", QString::number(port_), "kill-server"}); }
    AdbServerStop(const AdbServerStop &) = delete;
    AdbServerStop &operator=(const AdbServerStop &) = delete;

private:
    quint16 port_;
};

// Debian's real adb client with a server of its own on a free port, so
// nothing else on the machine is touched. The server is stopped at the end,
// however the test ends.
class AdbHarness {
public:
    // Its server with the adb keys of another computer: those kept in `home`
    // (made there by adb when missing).
    explicit AdbHarness(const QString &home) : AdbHarness() { env_.set("HOME", home.toUtf8()); }
    AdbHarness() : port_(freePort()), stop_(port_)
    {
        env_.set("ANDROID_ADB_SERVER_PORT", QByteArray::number(port_));
        env_.set("BR_ADB", kRealAdb.toUtf8());
    }

    CmdResult run(const QStringList &args, double timeout = 30) { return await(CommandRunner::exec(kRealAdb, args, timeout)); }

    // Connects the adb server to the TV and waits until it is listed as a device.
    bool connect(const TvSim::SimulatedTv &tv)
    {
        const CmdResult r = run({"connect", tv.serial()});
        if (!r.out.contains("connected to"))
            return false;
        for (int i = 0; i < 50; ++i) {
            if (run({"devices"}).out.contains(tv.serial() + "\tdevice"))
                return true;
            QTest::qWait(100);
        }
        return false;
    }
    // `adb pair HOST:PORT` with the code on standard input, as the app runs it
    // (a code among the arguments would show in the process list).
    CmdResult pair(const QString &hostPort, const QString &code, double timeout = 30)
    {
        QProcess adb;
        adb.start(kRealAdb, {"pair", hostPort});
        adb.write(code.toLatin1() + '\n');
        adb.closeWriteChannel();
        QElapsedTimer clock;
        clock.start();
        // The simulated TV answers on this thread: keep its events running.
        while (adb.state() != QProcess::NotRunning && clock.elapsed() < timeout * 1000)
            QTest::qWait(5);
        CmdResult r;
        r.timedOut = adb.state() != QProcess::NotRunning;
        if (r.timedOut) {
            adb.kill();
            adb.waitForFinished();
        }
        r.code = adb.exitStatus() == QProcess::NormalExit ? adb.exitCode() : -1;
        r.out = QString::fromUtf8(adb.readAllStandardOutput());
        r.err = QString::fromUtf8(adb.readAllStandardError());
        return r;
    }
    CmdResult pair(const TvSim::SimulatedTv &tv, const QString &code)
    {
        return pair(QStringLiteral("%1:%2").arg(tv.address()).arg(tv.pairingPort()), code);
    }
    // `adb connect` to the TV's wireless debugging port. adb 34 now and then
    // sends its TLS hello before its STLS and the TV drops the connection (as
    // real TVs do), in about 1 to 4 connects of 100, now and then twice in a
    // row: a failed connect is tried up to twice more, counted in connectRetries().
    CmdResult connectWireless(const TvSim::SimulatedTv &tv)
    {
        CmdResult r = run({"connect", tv.serial()});
        for (int retry = 0; retry < 2 && r.out.contains("failed to connect"); ++retry) {
            ++connectRetries_;
            r = run({"connect", tv.serial()});
        }
        return r;
    }
    int connectRetries() const { return connectRetries_; }
    CmdResult shell(const TvSim::SimulatedTv &tv, const QString &line, double timeout = 30)
    {
        return run({"-s", tv.serial(), "shell", line}, timeout);
    }
    // The client's platform-tools version: 29 on Debian 12, 34 on Debian 13
    // ("Version 34.0.5-debian"); 0 when it does not say.
    int toolsVersion()
    {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^Version (\\d+)\\."),
                                                             QRegularExpression::MultilineOption)
                                              .match(run({"version"}).out);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    }

private:
    static quint16 freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    ScopedEnv env_;
    quint16 port_ = 0;
    AdbServerStop stop_;
    int connectRetries_ = 0;
};

}

namespace TestSupport {

// A loopback address of its own for each simulated TV, so a TV can sit on
// the standard port 5555 without clashing with anything else.
inline QHostAddress freshLoopbackAddress()
{
    const quint32 r = QRandomGenerator::global()->bounded(1u, 0xfffeu);
    return QHostAddress((127u << 24) | (r << 8) | (QRandomGenerator::global()->bounded(1u, 254u)));
}

// One test's world: private preferences and resources (with Brevant.apk and
// TicaraClock.apk), a private adb server, and one simulated TV.
struct TvWorld {
    IsolatedApp app;
    AdbHarness adb;
    TvSim::SimulatedTv tv;

    explicit TvWorld(TvSim::SimulatedTv::Options options = {}) : tv(withDefaults(options))
    {
        writeFile(app.resource("Brevant.apk"), TvSim::ApkFile::make(TvSim::SimulatedTv::brevant()));
        writeFile(app.resource("TicaraClock.apk"), TvSim::ApkFile::make(TvSim::SimulatedTv::ticaraClock()));
        const bool started = tv.start();
        Q_ASSERT(started);
    }

    // The model connected to this TV and settled, with an empty log.
    void connect(HelperModel &model)
    {
        settle(model);
        model.set(&ModelState::ip, tv.serial());
        await(model.link().connect());
        model.board().clearLogs();
        tv.state().commandLog.clear();
    }

private:
    static TvSim::SimulatedTv::Options withDefaults(TvSim::SimulatedTv::Options options)
    {
        if (options.address == QHostAddress(QHostAddress::LocalHost))
            options.address = freshLoopbackAddress();
        return options;
    }
};

}

namespace TestSupport {

// The model connected to the TV, then told it has none: adb still reaches the
// TV as its only device, so an operation that skipped its TV check would show
// in the TV's service log.
inline void forgetTheTv(TvWorld &w, HelperModel &model)
{
    w.connect(model);
    model.set(&ModelState::deviceSerial, std::nullopt);
    w.tv.state().serviceLog.clear();
}

// Each operation, run without a TV, says "先连接电视".
inline void expectEachAsksForATv(HelperModel &model, std::initializer_list<TvAction> actions)
{
    for (TvAction action : actions) {
        model.set(&ModelState::errorText, std::nullopt);
        await(model.tv().run(action));
        QCOMPARE(model.state().errorText, std::optional<QString>("先连接电视"));
    }
}

}
