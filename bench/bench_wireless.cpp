// A TV on wireless debugging (a pairing code, then adb over TLS), with a real
// TV's latencies:
//  - 配对 → connected → the TV's state read, against `adb pair` + `adb connect`
//    by hand plus the slowest single read (best of three each);
//  - wireless debugging back on after a reboot (a new port, announced at once)
//    → the TV's state on screen.
// The simulated TV runs in its own process; a stand-in Avahi on a bus of the
// benchmark's own announces it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <cstdio>

#include "core/AppPreferences.h"
#include "models/link/WirelessLink.h"
#include "support/AdbHarness.h"
#include "support/FakeAvahi.h"
#include "support/ScopedKnob.h"

using namespace TestSupport;

namespace {

// tvsim serve --wireless in a process of its own, read through the lines it
// prints whenever a port or the code changes.
class WirelessTv {
public:
    bool start()
    {
        process_.start(QCoreApplication::applicationDirPath() + "/tvsim",
                       {"serve", "--port", "0", "--wireless", "--latency", "real"});
        return process_.waitForStarted(5000) && waitFor(kPairingLine) && (!connect.isEmpty() || waitFor(kConnectLine));
    }
    ~WirelessTv()
    {
        process_.write("quit\n");
        process_.waitForFinished(3000);
    }
    // Sends a control line and waits for the line that says where the TV is
    // now: a new pairing screen ("pairing on"), a new connect port ("wireless on").
    bool control(const QByteArray &line, const QRegularExpression &answer)
    {
        readLines(); // what it said before this
        process_.write(line + "\n");
        return waitFor(answer);
    }
    bool control(const QByteArray &line)
    {
        readLines();
        process_.write(line + "\n");
        process_.waitForBytesWritten(1000);
        QThread::msleep(50);
        readLines();
        return true;
    }
    inline static const QRegularExpression kPairingLine{"^pairing (\\S+) code (\\d{6}) guid (\\S+)"};
    inline static const QRegularExpression kConnectLine{"^connect (\\S+:\\d+)"};
    QString pairing, code, guid, connect;

private:
    // Reads what has arrived; true when a line matched `wanted`.
    bool readLines(const QRegularExpression *wanted = nullptr)
    {
        bool matched = false;
        while (process_.canReadLine()) {
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            if (const auto m = kPairingLine.match(line); m.hasMatch())
                pairing = m.captured(1), code = m.captured(2), guid = m.captured(3);
            else if (const auto c = kConnectLine.match(line); c.hasMatch())
                connect = c.captured(1);
            if (wanted && wanted->match(line).hasMatch())
                matched = true;
        }
        return matched;
    }
    bool waitFor(const QRegularExpression &wanted)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 5000) {
            if (readLines(&wanted))
                return true;
            process_.waitForReadyRead(100);
        }
        return false;
    }
    QProcess process_;
};

FoundTvs::Announcement connectAnnouncement(const WirelessTv &tv)
{
    return {"_adb-tls-connect._tcp", tv.guid, tv.connect.section(':', 0, 0), quint16(tv.connect.section(':', 1).toUInt()), {"v=1"}};
}

}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    ScopedKnob<bool> loopbackTvs(FoundTvs::loopbackForTests(), true);
    IsolatedApp isolated;
    AdbHarness adb;
    WirelessTv tv;
    if (!tv.start()) {
        std::fprintf(stderr, "tvsim --wireless did not start\n");
        return 1;
    }
    FakeAvahi avahi({connectAnnouncement(tv)});
    HelperModel model;
    settle(model);
    QElapsedTimer clock;

    // 1. 配对 through the app, until the TV's state is read; and by hand.
    double appMs = 1e9, handMs = 1e9, slowestReadMs = 0;
    for (int round = 0; round < 3; ++round) {
        await(model.link().disconnect());
        adb.run({"disconnect"});
        tv.control("pairing on", WirelessTv::kPairingLine);
        clock.restart();
        const Outcome paired = await(model.link().pair(tv.pairing, tv.code));
        if (paired.ok && model.state().deviceSerial == tv.connect && model.state().installedVersion.isRead())
            appMs = std::min(appMs, double(clock.elapsed()));
        else
            std::fprintf(stderr, "round %d: %s\n", round, qPrintable(paired.message));

        adb.run({"disconnect"});
        tv.control("pairing on", WirelessTv::kPairingLine);
        clock.restart();
        await(CommandRunner::execWithInput("/usr/bin/adb", {"pair", tv.pairing}, tv.code.toLatin1() + "\n", 30));
        adb.run({"connect", tv.connect});
        handMs = std::min(handMs, double(clock.elapsed()));
    }
    // The slowest of the reads a refresh makes, each timed alone.
    for (const QString &line : {QStringLiteral("dumpsys package com.tv.brevant"), QStringLiteral("settings get global private_dns_mode"),
                                QStringLiteral("cmd package resolve-activity --brief -a android.intent.action.MAIN -c android.intent.category.HOME"),
                                QStringLiteral("getprop ro.build.version.sdk"), QStringLiteral("ls -1 /sdcard/Music")}) {
        double best = 1e9;
        for (int i = 0; i < 3; ++i) {
            clock.restart();
            adb.run({"-s", tv.connect, "shell", line});
            best = std::min(best, double(clock.elapsed()));
        }
        slowestReadMs = std::max(slowestReadMs, best);
    }

    // 2. A reboot: wireless debugging off, then on again on a new port, announced at once.
    double backMs = 1e9;
    for (int round = 0; round < 3; ++round) {
        if (model.state().deviceSerial != tv.connect) {
            tv.control("pairing on", WirelessTv::kPairingLine);
            await(model.link().pair(tv.pairing, tv.code));
        }
        avahi.withdraw(tv.guid, "_adb-tls-connect._tcp");
        tv.control("reboot");
        tv.control("wireless on", WirelessTv::kConnectLine);
        model.set(&ModelState::installedVersion, AppOnTv()); // read again once the TV is back
        clock.restart();
        avahi.announce(connectAnnouncement(tv));
        while (clock.elapsed() < 15000
               && !(model.state().deviceSerial == tv.connect && model.state().installedVersion.isRead()))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (model.state().deviceSerial == tv.connect)
            backMs = std::min(backMs, double(clock.elapsed()));
    }

    std::printf("配对 to the TV's state read, a TV's latencies: %.0f ms; adb pair + adb connect + slowest read: %.0f ms; "
                "ratio %.3f (target <= 1.2)\n",
                appMs, handMs + slowestReadMs, appMs / (handMs + slowestReadMs));
    std::printf("wireless debugging back on after a reboot to the TV's state on screen: %.0f ms (target <= 2000)\n", backMs);
    return 0;
}
