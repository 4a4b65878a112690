// The app's own overhead on TV work, against the same adb work done directly:
//  - refreshAllStates() versus its command lines run by a plain shell loop of `adb shell`,
//    on a TV that answers at once and on one with a real TV's latencies (against the
//    slowest single read, the floor no ordering can beat);
//  - pushMusic() of 10 files of 5 MB versus the same by adb in a shell loop (best of three each);
//  - the longest stretch the UI thread spends away from its event loop during both
//    (waits for a CPU left out), and how late a 5 ms timer fires, busy machine included;
//  - the parent's journey on a TV with a real TV's latencies: 一键安装 against the
//    TV's own time for the same commands in sequence (best of three each), and
//    a start with the TV remembered until its state is read, against adb's
//    connect plus the slowest single read.
// The simulated TV runs in its own process so that only the app's thread is measured.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QThread>
#include <algorithm>
#include <cstdio>

#include "core/AppPreferences.h"
#include "features/TvMusic.h"
#include "tvsim/ApkFile.h"
#include "tvsim/SimulatedTv.h"
#include "tvlink/TvContract.h"
#include "CpuTime.h"
#include "TvProcess.h"
#include "support/AdbHarness.h"
#include "support/UiThreadMeter.h"

using namespace TestSupport;

namespace {

QString shellQuote(QString s) { return "'" + s.replace("'", "'\\''") + "'"; }

// One `adb shell` line of a shell loop, its output thrown away.
QString adbShellLine(const QString &serial, const QString &line)
{
    return "adb -s " + serial + " shell " + shellQuote(line) + " >/dev/null 2>&1\n";
}

}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    IsolatedApp isolated;
    writeFile(isolated.resource("Brevant.apk"), TvSim::ApkFile::make(TvSim::SimulatedTv::brevant()));
    AdbHarness adb;
    TvProcess tv;
    const QString serial = tv.start();
    if (serial.isEmpty()) {
        std::fprintf(stderr, "tvsim did not start\n");
        return 1;
    }

    HelperModel model;
    settle(model);
    model.set(&ModelState::ip, serial);
    await(model.link().connect());
    if (model.state().deviceSerial != serial) {
        std::fprintf(stderr, "cannot connect to %s\n", qPrintable(serial));
        return 1;
    }
    UiThreadMeter meter;

    // 1. refreshAllStates against the same lines in a shell loop.
    const QStringList lines{"dumpsys package com.tv.brevant | grep versionName",
                            "settings get global private_dns_mode",
                            "settings get global private_dns_specifier",
                            "getprop ro.build.version.sdk",
                            "settings get secure screensaver_enabled",
                            "settings get secure screensaver_components",
                            "dumpsys package com.ticara.screensaver | grep versionName",
                            "dumpsys activity services com.ticara.screensaver | grep OverlayClockService",
                            "ls -1 " + TvMusic::folder() + " 2>/dev/null"};
    constexpr int rounds = 20;
    QString script;
    for (const QString &line : lines)
        script += adbShellLine(serial, line);
    QString loop = "for i in $(seq " + QString::number(rounds) + "); do\n" + script + "done\n";

    meter.start();
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = cpuSeconds();
    for (int i = 0; i < rounds; ++i)
        await(model.tv().refreshAll());
    const double appMs = clock.elapsed() / double(rounds);
    const double cpuMs = (cpuSeconds() - cpuBefore) * 1000 / rounds;
    meter.stop();
    const double refreshBlocked = meter.worstBlockedMs(), refreshLate = meter.worstLatenessMs();
    clock.restart();
    await(CommandRunner::exec("/bin/bash", {"-c", loop}, 300));
    const double shellMs = clock.elapsed() / double(rounds);

    // 2. The same with a real TV's latencies (tvsim --latency real).
    TvProcess slowTv;
    const QString slowSerial = slowTv.start({"--latency", "real"});
    model.set(&ModelState::ip, slowSerial);
    await(model.link().connect());
    if (model.state().deviceSerial != slowSerial) {
        std::fprintf(stderr, "cannot connect to %s\n", qPrintable(slowSerial));
        return 1;
    }
    constexpr int slowRounds = 10;
    clock.restart();
    for (int i = 0; i < slowRounds; ++i)
        await(model.tv().refreshAll());
    const double slowAppMs = clock.elapsed() / double(slowRounds);
    double slowestReadMs = 0;
    for (const QString &line : lines) {
        QList<qint64> times;
        for (int i = 0; i < 3; ++i) {
            clock.restart();
            await(CommandRunner::exec(kRealAdb, {"-s", slowSerial, "shell", line}, 30));
            times.append(clock.elapsed());
        }
        std::sort(times.begin(), times.end());
        slowestReadMs = std::max(slowestReadMs, double(times.at(1)));
    }
    QString slowScript;
    for (const QString &line : lines)
        slowScript += adbShellLine(slowSerial, line);
    clock.restart();
    for (int i = 0; i < 3; ++i)
        await(CommandRunner::exec("/bin/bash", {"-c", slowScript}, 300));
    const double slowShellMs = clock.elapsed() / 3.0;

    // 3. 一键安装 on that TV against the same commands by adb, one after the
    // other (each waits on the one before). A first install keeps the TV's own
    // settings; later ones, as measured, do not read them again.
    await(model.tv().run(TvAction::installAndSetUpStudy));
    const QString apk = isolated.resource("Brevant.apk");
    const QString home = "cmd package resolve-activity --brief -a android.intent.action.MAIN -c android.intent.category.HOME";
    QString install = "adb -s " + slowSerial + " install -r -d " + shellQuote(apk) + " >/dev/null 2>&1\n";
    for (const QString &line : {QString("dumpsys package com.tv.brevant | grep versionName"), QString("am start -n ") + Tv::Brevant::mainActivity,
                                home, QString("cmd package set-home-activity 'com.tv.brevant/.MainActivity'"),
                                QString("settings put system screen_off_timeout 2147483647"), QString("settings put secure screensaver_enabled 0"),
                                QString("settings put global stay_on_while_plugged_in 7"), QString("svc power stayon true"),
                                QString("am start -n ") + Tv::Brevant::mainActivity, home})
        install += adbShellLine(slowSerial, line);
    double installAppMs = 1e9, installShellMs = 1e9;
    for (int round = 0; round < 3; ++round) {
        clock.restart();
        await(model.tv().run(TvAction::installAndSetUpStudy));
        installAppMs = std::min(installAppMs, double(clock.elapsed()));
        clock.restart();
        await(CommandRunner::exec("/bin/bash", {"-c", install}, 300));
        installShellMs = std::min(installShellMs, double(clock.elapsed()));
    }

    // 4. A start with that TV remembered: the app's own adb server knows no TV
    // yet, so the TV is connected again, then read. Against adb's connect and
    // the slowest single read, from a fresh server as well.
    AppPreferences::setValue(AppPreferences::lastConnectedKey, slowSerial);
    AppPreferences::setValue(AppPreferences::ipKey, slowSerial);
    double launchMs = 1e9, connectMs = 1e9;
    for (int round = 0; round < 3; ++round) {
        adb.run({"kill-server"});
        clock.restart();
        {
            HelperModel fresh;
            await(fresh.startupLookedForTheTv());
            if (fresh.state().deviceSerial == slowSerial && fresh.state().installedVersion.isRead())
                launchMs = std::min(launchMs, double(clock.elapsed()));
        }
        adb.run({"kill-server"});
        clock.restart();
        adb.run({"connect", slowSerial});
        connectMs = std::min(connectMs, double(clock.elapsed()));
    }
    model.set(&ModelState::ip, serial);
    await(model.link().connect());

    // 5. Ten 5 MB files: pushMusic against the same TV work by adb in a shell
    // loop (make the folder, push each file, list the folder, start the player).
    QTemporaryDir dir;
    QList<QUrl> urls;
    QString pushes = adbShellLine(serial, "mkdir -p " + TvMusic::folder());
    for (int i = 0; i < 10; ++i) {
        const QString path = dir.filePath(QString("track %1.mp3").arg(i));
        writeFile(path, "ID3" + QByteArray(5 * 1024 * 1024, char('a' + i)));
        urls.append(QUrl::fromLocalFile(path));
        pushes += "adb -s " + serial + " push " + shellQuote(path) + " "
                  + shellQuote(TvMusic::folder() + "/direct " + QString::number(i) + ".mp3") + " >/dev/null\n";
    }
    pushes += adbShellLine(serial, "ls -1 " + TvMusic::folder());
    pushes += adbShellLine(serial, QString("am start -n ") + Tv::Brevant::musicActivity);
    const double megabytes = 10 * 5 * 1024 * 1024 / 1e6;
    // Turn about, best of three each: one transfer swings by half with what
    // else the two cores are doing at that moment.
    double appSeconds = 1e9, directSeconds = 1e9, pushBlocked = 0, pushLate = 0;
    for (int round = 0; round < 3; ++round) {
        meter.start();
        clock.restart();
        await(model.tv().pushMusic(urls));
        appSeconds = std::min(appSeconds, clock.elapsed() / 1000.0);
        meter.stop();
        pushBlocked = std::max(pushBlocked, meter.worstBlockedMs());
        pushLate = std::max(pushLate, meter.worstLatenessMs());
        clock.restart();
        await(CommandRunner::exec("/bin/bash", {"-c", pushes}, 300));
        directSeconds = std::min(directSeconds, clock.elapsed() / 1000.0);
    }

    // With no latency the refresh is bounded by starting nine adb clients (about 2 ms of CPU each).
    std::printf("refreshAllStates, TV answering at once: %.1f ms; same lines by a shell loop: %.1f ms; ratio %.3f "
                "(accepted as measured: bounded by process starts)\n",
                appMs, shellMs, appMs / shellMs);
    std::printf("refreshAllStates, a TV's latencies: %.1f ms; slowest single read %.1f ms; ratio %.3f (target <= 1.2)\n",
                slowAppMs, slowestReadMs, slowAppMs / slowestReadMs);
    std::printf("refreshAllStates, a TV's latencies, against the shell loop: %.1f ms vs %.1f ms; ratio %.3f\n", slowAppMs,
                slowShellMs, slowAppMs / slowShellMs);
    std::printf("CPU per refreshAllStates, the app and its adb clients: %.1f ms on %d cores\n", cpuMs,
                QThread::idealThreadCount());
    std::printf("pushMusic 10 x 5 MB: %.1f MB/s; the same by adb in a shell loop: %.1f MB/s; ratio %.3f (target >= 0.95)\n",
                megabytes / appSeconds, megabytes / directSeconds, directSeconds / appSeconds);
    std::printf("一键安装, a TV's latencies: %.0f ms; the same commands by adb one after another: %.0f ms; ratio %.3f "
                "(target <= 1.1)\n",
                installAppMs, installShellMs, installAppMs / installShellMs);
    std::printf("start to the remembered TV's state read: %.0f ms; adb connect + slowest read: %.0f ms; ratio %.3f "
                "(target <= 1.2)\n",
                launchMs, connectMs + slowestReadMs, launchMs / (connectMs + slowestReadMs));
    std::printf("longest UI-thread block during refresh: %.1f ms (target <= 16)\n", refreshBlocked);
    std::printf("longest UI-thread block during push: %.1f ms (target <= 16)\n", pushBlocked);
    std::printf("latest 5 ms timer, waits for a CPU included: %.1f ms during refresh, %.1f ms during push\n", refreshLate,
                pushLate);
    return 0;
}
