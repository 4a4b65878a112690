// The simulated TV, driven through Debian's real adb client.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include "support/AdbHarness.h"

using namespace TestSupport;
using namespace TvSim;

class TvSimTest : public QObject {
    Q_OBJECT
private slots:
    void connectsAndListsTheModel();
    void shellKeepsExitCodeAndStderr();
    void shellLanguage_data();
    void shellLanguage();
    void amAnswersAsRealTvs_data();
    void amAnswersAsRealTvs();
    void homeScreen_data();
    void homeScreen();
    void pushArrivesByteExact();
    void installRules_data();
    void installRules();
    void uninstall();
    void broadcastReachesTheReceiver();
    void droppedTvIsListedOffline();
    void stalledCommandIsEndedByTheClientLimit();
    void authorisationPrompt();
    void latencyByCommand_data();
    void latencyByCommand();
    void parallelReadsWaitTogether();
};

namespace {

// A real device's capture from tests/fixtures/tv: the shell line run, its
// exit status ("?" when unknown) and what it printed (one stream, or both mixed).
struct Capture {
    QString line, exit, output;
};

Capture capture(const QString &name)
{
    QFile file(QFINDTESTDATA("fixtures/tv/" + name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    Capture c;
    c.output = text.section("--- stdout\n", 1).section("--- stderr\n", 0, 0);
    for (const QString &line : text.section("--- stdout\n", 0, 0).split('\n')) {
        if (line.startsWith("exit: "))
            c.exit = line.mid(6);
        if (line.startsWith("command: ")) // after adb's own options and "shell"
            c.line = line.startsWith("command: adb") ? line.section(" shell ", 1) : line.mid(9);
    }
    return c;
}

}

void TvSimTest::connectsAndListsTheModel()
{
    AdbHarness adb;
    SimulatedTv tv;
    QVERIFY(tv.start());
    QCOMPARE(adb.run({"connect", tv.serial()}).out.trimmed(), "connected to " + tv.serial());
    QCOMPARE(adb.run({"connect", tv.serial()}).out.trimmed(), "already connected to " + tv.serial());
    QVERIFY(adb.connect(tv));
    const QString list = adb.run({"devices", "-l"}).out;
    QVERIFY2(list.contains(QRegularExpression(QRegularExpression::escape(tv.serial())
                                              + " +device product:tvsim model:Mi_TV_4A device:tvsim")),
             qPrintable(list));
}

void TvSimTest::shellKeepsExitCodeAndStderr()
{
    AdbHarness adb;
    SimulatedTv tv;
    QVERIFY(tv.start() && adb.connect(tv));
    const CmdResult r = adb.shell(tv, "getprop ro.build.version.sdk; nosuch-tool; exit 3");
    QCOMPARE(r.out, QString("30\n"));
    QCOMPARE(r.err, QString("/system/bin/sh: nosuch-tool: not found\n"));
    QCOMPARE(r.code, 3);
    QVERIFY(tv.state().commandLog.contains("getprop ro.build.version.sdk; nosuch-tool; exit 3"));

    // exec-out has no shell protocol: the errors come in the one stream.
    const CmdResult raw = adb.run({"-s", tv.serial(), "exec-out", "nosuch-tool"});
    QCOMPARE(raw.out, QString("/system/bin/sh: nosuch-tool: not found\n"));
}

// The shell on its own (no adb): every form of command line the app sends,
// and what changes with the Android version (from 8, API 26, am answers
// through the shell-command framework: service answers on stderr, exit 255).
void TvSimTest::shellLanguage_data()
{
    QTest::addColumn<int>("sdk");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<int>("code");
    QTest::newRow("unset setting") << 30 << "settings get global private_dns_mode" << "null\n" << "" << 0;
    QTest::newRow("empty quoted value") << 30 << "settings put global x ''; settings get global x" << "\n" << "" << 0;
    QTest::newRow("missing property") << 30 << "getprop ro.nothing" << "\n" << "" << 0;
    QTest::newRow("escaped dollar") << 30 << "echo a\\$b \"c\\$d\" 'e$f' g$HOME \"$EXTERNAL_STORAGE\" $NOPE."
                                    << "a$b c$d e$f g/ /sdcard .\n" << "" << 0;
    QTest::newRow("missing package") << 30 << "dumpsys package com.none"
                                     << "Dexopt state:\n  Unable to find package: com.none\n\nCompiler stats:\n"
                                        "  Unable to find package: com.none\n" << "" << 0;
    QTest::newRow("intents name the short component") << 30 << "am start -n com.tv.brevant/com.tv.brevant.MainActivity"
                                                      << "Starting: Intent { cmp=com.tv.brevant/.MainActivity }\n" << "" << 0;
    QTest::newRow("updated system app lists both versions")
        << 30 << "dumpsys package com.tv.brevant | grep versionName" << "    versionName=6.2\n    versionName=5.0\n" << ""
        << 0;
    QTest::newRow("grep finds nothing") << 30 << "dumpsys package com.none | grep versionName" << "" << "" << 1;
    QTest::newRow("ls of a missing folder to /dev/null") << 30 << "ls -1 /sdcard/none 2>/dev/null" << "" << "" << 1;
    QTest::newRow("unknown command") << 30 << "frobnicate" << "" << "/system/bin/sh: frobnicate: not found\n" << 127;
    QTest::newRow("unknown cmd service") << 30 << "cmd nosuch x" << "" << "cmd: Can't find service: nosuch\n" << 20;
    QTest::newRow("glob removes files") << 30 << "mkdir -p /sdcard/m; rm -f /sdcard/m/*; ls -1 /sdcard/m" << "" << "" << 0;
    const QString noClass = "Error type 3\nError: Activity class {com.none/com.none.Main} does not exist.\n";
    QTest::newRow("missing activity, exit 0") << 30 << "am start -n com.none/.Main"
                                              << "Starting: Intent { cmp=com.none/.Main }\n" << noClass << 0;
    const QString svc = "-n com.ticara.screensaver/.OverlayClockService";
    const QString started = "Starting service: Intent { cmp=com.ticara.screensaver/.OverlayClockService }\n";
    const QString stopping = "Stopping service: Intent { cmp=com.ticara.screensaver/.OverlayClockService }\n";
    const QString startStop = "am startservice " + svc + "; am stopservice " + svc;
    QTest::newRow("stop a running service, 8") << 26 << startStop << started + stopping << "Service stopped\n" << 255;
    QTest::newRow("stop a running service, 7.1") << 25 << startStop << started + stopping + "Service stopped\n" << "" << 0;
    const QString notRunning = "Service not stopped: was not running.\n";
    QTest::newRow("stop a stopped service, 11") << 30 << "am stopservice " + svc << stopping << notRunning << 255;
    QTest::newRow("stop a stopped service, 7.0") << 24 << "am stopservice " + svc << stopping + notRunning << "" << 0;
    const QString missing = "Error: Not found; no service started.\n";
    const QString startMissing = "am startservice -n com.none/.Svc";
    const QString startingMissing = "Starting service: Intent { cmp=com.none/.Svc }\n";
    QTest::newRow("start a missing service, 11") << 30 << startMissing << startingMissing << missing << 255;
    QTest::newRow("start a missing service, 7.1") << 25 << startMissing << startingMissing + missing << "" << 0;
    const QString completed = "Broadcast completed: result=0\n";
    QTest::newRow("broadcast without receiver, 8")
        << 26 << "am broadcast -a x.Y -f 32" << "Broadcasting: Intent { act=x.Y flg=0x400020 }\n" + completed << "" << 0;
    QTest::newRow("broadcast, 7.1") << 25 << "am broadcast -a x.Y -f 32"
                                    << "Broadcasting: Intent { act=x.Y flg=0x20 }\n" + completed << "" << 0;
    QTest::newRow("home role before 10") << 28 << "cmd role get-role-holders --user 0 android.app.role.HOME" << ""
                                         << "cmd: Can't find service: role\n" << 20;
}

void TvSimTest::shellLanguage()
{
    QFETCH(int, sdk);
    QFETCH(QString, line);
    TvState tv;
    tv.properties.insert("ro.build.version.sdk", QString::number(sdk));
    Package brevant = SimulatedTv::brevant();
    brevant.factoryVersionName = "5.0";
    tv.packages.insert("com.tv.brevant", brevant);
    tv.packages.insert("com.ticara.screensaver", SimulatedTv::ticaraClock());
    tv.files.insert("/sdcard/m/x.mp3", "x");
    const ShellOutput r = runShell(tv, line);
    QTEST(QString::fromUtf8(r.out), "out");
    QTEST(QString::fromUtf8(r.err), "err");
    QTEST(r.exitCode, "code");
}

// Real devices' captures replayed: the same command ends with the same words
// (in order across both streams) and the same exit status. A setup names the
// component and how the TV holds it: "installed", "in front" or "running".
void TvSimTest::amAnswersAsRealTvs_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("sdk");
    QTest::addColumn<QString>("setup");
    QTest::newRow("start, class missing") << "start/01-error-type-3-after-install" << 31 << "";
    QTest::newRow("start -n, class missing") << "start/02-dollar-in-class-name-expanded" << 30 << "";
    QTest::newRow("start, started") << "start/03-started-launcher-intent" << 29 << "installed com.rom1v.sndcpy/.MainActivity";
    QTest::newRow("start, in front") << "start/05-freebox-brought-to-front" << 28 << "in front net.oqee.androidtv/.MainActivity";
    QTest::newRow("cmd activity") << "start/06-cmd-activity-brought-to-front" << 30 << "in front com.android.calculator2/.Calculator";
    QTest::newRow("broadcast, Android 7") << "broadcast/01-completed-explicit-receiver" << 25 << "";
    QTest::newRow("startservice, no such action") << "service/01-startservice-not-found" << 30 << "";
    QTest::newRow("startservice, missing") << "service/03-huawei-startservice-not-found" << 29 << "";
    QTest::newRow("stop-service") << "service/02-stop-service-stopped-exit-255" << 34 << "running io.appium.settings/.LocationService";
    QTest::newRow("start-foreground-service") << "service/04-fg-service-not-found-exit-255" << 30 << "";
}

void TvSimTest::amAnswersAsRealTvs()
{
    QFETCH(QString, file);
    QFETCH(int, sdk);
    QFETCH(QString, setup);
    const Capture real = capture("am-" + file + ".txt");
    QVERIFY2(!real.line.isEmpty(), qPrintable(file));
    TvState tv;
    tv.properties.insert("ro.build.version.sdk", QString::number(sdk));
    const QString component = qualifiedComponent(setup.section(' ', -1));
    const QString package = component.section('/', 0, 0);
    if (!setup.isEmpty())
        tv.packages.insert(package, Package{package, "1.0", 1, "release", {component}, {}, {}});
    if (setup.startsWith("in front"))
        tv.foreground = component;
    if (setup.startsWith("running"))
        tv.runningServices.insert(component);

    const ShellOutput r = runShell(tv, real.line);
    const QString mixed = QString::fromUtf8(r.out + r.err);
    QVERIFY2(mixed.endsWith(real.output), qPrintable(mixed));
    if (real.exit != "?")
        QCOMPARE(r.exitCode, real.exit.toInt());
}

// What answers HOME, and who holds the home role: the home preferred, else the only launcher, else
// (two launchers, none preferred) Android's chooser. Google TV refuses set-home-activity, not the role.
void TvSimTest::homeScreen_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<bool>("secondLauncher");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("said");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("holder");
    auto chosen = [](const char *component) {
        return "priority=0 preferredOrder=0 match=0x108000 specificIndex=-1 isDefault=true\n" + QString(component) + "\n";
    };
    const QString chooser = "priority=0 preferredOrder=0 match=0x0 specificIndex=-1 isDefault=false\n"
                            "android/com.android.internal.app.ResolverActivity\n";
    const QString prefer = "cmd package set-home-activity org.tvsim.launcher/.HomeActivity";
    const QString toBrevant = "cmd role add-role-holder --user 0 android.app.role.HOME com.tv.brevant";
    const QString brevantHome = chosen("com.tv.brevant/.MainActivity");
    QTest::newRow("the TV's launcher") << "" << false << "" << "" << 0 << chosen("com.google.android.tvlauncher/.MainActivity")
                                       << "com.google.android.tvlauncher\n";
    QTest::newRow("two launchers, none preferred") << "" << true << "" << "" << 0 << chooser << "\n";
    QTest::newRow("two launchers, one preferred")
        << "" << true << prefer << "Success\n" << 0 << chosen("org.tvsim.launcher/.HomeActivity") << "org.tvsim.launcher\n";
    QTest::newRow("home role to Brevant") << "" << true << toBrevant << "" << 0 << brevantHome << "com.tv.brevant\n";
    QTest::newRow("Google TV 14 refuses set-home")
        << "android14" << false << "cmd package set-home-activity com.tv.brevant/.MainActivity"
        << "Error: Failed to set default home.\n" << 255 << chosen("com.google.android.apps.tv.launcherx/.home.HomeActivity")
        << "com.google.android.apps.tv.launcherx\n";
    QTest::newRow("Google TV 12, role to Brevant") << "android12" << false << toBrevant << "" << 0 << brevantHome
                                                   << "com.tv.brevant\n";
}

void TvSimTest::homeScreen()
{
    QFETCH(QString, profile);
    QFETCH(bool, secondLauncher);
    QFETCH(QString, line);
    SimulatedTv::Options options = profile.isEmpty() ? SimulatedTv::Options{} : *SimulatedTv::Options::profile(profile);
    options.secondLauncher = secondLauncher;
    SimulatedTv tv(options);
    tv.install(SimulatedTv::brevant());
    const ShellOutput r = runShell(tv.state(), line);
    QTEST(QString::fromUtf8(r.out + r.err), "said");
    QTEST(r.exitCode, "code");
    const QString resolve = "cmd package resolve-activity --brief -a android.intent.action.MAIN -c android.intent.category.HOME";
    QTEST(QString::fromUtf8(runShell(tv.state(), resolve).out), "home");
    QTEST(QString::fromUtf8(runShell(tv.state(), "cmd role get-role-holders --user 0 android.app.role.HOME").out), "holder");
}

void TvSimTest::pushArrivesByteExact()
{
    AdbHarness adb;
    SimulatedTv tv;
    QVERIFY(tv.start() && adb.connect(tv));
    QTemporaryDir dir;
    const QString local = dir.filePath("儿歌 第1集 (live).mp3");
    QByteArray content;
    for (int i = 0; i < 300000; ++i)
        content.append(char(i * 7 % 256));
    writeFile(local, content);
    const QString remote = "/sdcard/Android/data/com.tv.brevant/files/music/儿歌 第1集 (live).mp3";

    const CmdResult r = adb.run({"-s", tv.serial(), "push", local, remote});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.contains("1 file pushed"));
    QCOMPARE(tv.state().files.value(remote), content);
    QCOMPARE(adb.shell(tv, "ls -1 /sdcard/Android/data/com.tv.brevant/files/music").out,
             QString("儿歌 第1集 (live).mp3\n"));

    tv.state().faults.failPushPath = remote;
    const CmdResult failed = adb.run({"-s", tv.serial(), "push", local, remote});
    QCOMPARE(failed.code, 1);
    QVERIFY2(failed.text().contains("remote couldn't create file"), qPrintable(failed.text()));
}

void TvSimTest::installRules_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<bool>("android10");
    QTest::newRow("exec:cmd (Android 9)") << "" << false;
    QTest::newRow("abb_exec (Android 10+)") << "" << true;
    QTest::newRow("abb_exec (Google TV 14)") << "android14" << true;
}

void TvSimTest::installRules()
{
    QFETCH(QString, profile);
    QFETCH(bool, android10);
    AdbHarness adb;
    SimulatedTv::Options options = profile.isEmpty() ? SimulatedTv::Options{} : *SimulatedTv::Options::profile(profile);
    options.android10Install = options.android10Install || android10;
    SimulatedTv tv(options);
    QVERIFY(tv.start() && adb.connect(tv));
    QTemporaryDir dir;
    auto apk = [&](const QString &name, const Package &p) {
        writeFile(dir.filePath(name), ApkFile::make(p, 100000));
        return dir.filePath(name);
    };

    CmdResult r = adb.run({"-s", tv.serial(), "install", "-r", "-d", apk("Brevant.apk", SimulatedTv::brevant())});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.contains("Success"));
    QCOMPARE(tv.state().packages.value("com.tv.brevant").versionName, QString("6.2"));
    QVERIFY(tv.state().serviceLog.last().startsWith(android10 ? "abb_exec:package" : "exec:cmd package 'install'"));

    r = adb.run({"-s", tv.serial(), "install", "-r", apk("old.apk", SimulatedTv::brevant("6.0", 60))});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("INSTALL_FAILED_VERSION_DOWNGRADE"), qPrintable(r.err));
    r = adb.run({"-s", tv.serial(), "install", "-r", "-d", apk("old.apk", SimulatedTv::brevant("6.0", 60))});
    QCOMPARE(r.code, 0);

    r = adb.run({"-s", tv.serial(), "install", "-r", "-d", apk("other.apk", SimulatedTv::brevant("7.0", 70, "someone"))});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("Failure [INSTALL_FAILED_UPDATE_INCOMPATIBLE: Package com.tv.brevant signatures do not "
                            "match previously installed version; ignoring!]"),
             qPrintable(r.err));

    writeFile(dir.filePath("junk.apk"), "PK not really");
    r = adb.run({"-s", tv.serial(), "install", "-r", dir.filePath("junk.apk")});
    QVERIFY(r.err.contains("INSTALL_PARSE_FAILED_NOT_APK"));
    QCOMPARE(tv.state().packages.value("com.tv.brevant").versionName, QString("6.0"));
}

void TvSimTest::uninstall()
{
    AdbHarness adb;
    SimulatedTv tv;
    tv.install(SimulatedTv::brevant());
    QVERIFY(tv.start() && adb.connect(tv));
    CmdResult r = adb.run({"-s", tv.serial(), "uninstall", "com.tv.brevant"});
    QCOMPARE(r.out.trimmed(), QString("Success"));
    QCOMPARE(r.code, 0);
    QVERIFY(!tv.state().packages.contains("com.tv.brevant"));
    r = adb.run({"-s", tv.serial(), "uninstall", "com.tv.brevant"});
    QVERIFY(r.out.contains("Failure"));
    QVERIFY(r.code != 0);
}

void TvSimTest::broadcastReachesTheReceiver()
{
    AdbHarness adb;
    SimulatedTv tv;
    QVERIFY(tv.start() && adb.connect(tv));
    const QByteArray json = R"({"mode":"custom","title":"先做题"})";
    const QString line = "am broadcast -n com.tv.brevant/.ConfigReceiver -a com.tv.brevant.PUSH_CONFIG -f 32 --es "
                         "config_b64 " + QString::fromLatin1(json.toBase64());

    // Without Brevant, Android still says the broadcast completed.
    QVERIFY(adb.shell(tv, line).out.contains("Broadcast completed: result=0"));
    QVERIFY(!tv.state().receivedConfig);

    tv.install(SimulatedTv::brevant());
    const CmdResult r = adb.shell(tv, line);
    QVERIFY(r.out.startsWith("Broadcasting: Intent { act=com.tv.brevant.PUSH_CONFIG flg=0x400020 "
                             "cmp=com.tv.brevant/.ConfigReceiver (has extras) }"));
    QCOMPARE(tv.state().receivedConfig, std::optional(QString::fromUtf8(json)));
}

void TvSimTest::droppedTvIsListedOffline()
{
    AdbHarness adb;
    SimulatedTv tv;
    QVERIFY(tv.start() && adb.connect(tv));
    tv.setOnline(false);
    QTRY_VERIFY_WITH_TIMEOUT(adb.run({"devices"}).out.contains(tv.serial() + "\toffline"), 5000);
    QVERIFY(adb.shell(tv, "echo hi").code != 0);

    tv.setOnline(true);
    adb.run({"disconnect", tv.serial()});
    QVERIFY(adb.connect(tv));
    QCOMPARE(adb.shell(tv, "echo hi").out, QString("hi\n"));
}

void TvSimTest::stalledCommandIsEndedByTheClientLimit()
{
    AdbHarness adb;
    SimulatedTv tv;
    QVERIFY(tv.start() && adb.connect(tv));
    tv.state().faults.stallPattern = "settings get";
    tv.state().faults.stallSeconds = 30;
    QElapsedTimer clock;
    clock.start();
    const CmdResult r = adb.shell(tv, "settings get global x", 1);
    QVERIFY(clock.elapsed() < 2500);
    QCOMPARE(r.code, 15);
    // The TV keeps serving other commands.
    QCOMPARE(adb.shell(tv, "echo still here").out, QString("still here\n"));
}

// The TV asks "allow USB debugging?" of a computer it does not know. What
// adb 29 shows of a refused prompt: nothing new. The TV stays listed
// `unauthorized`, commands fail as before the answer, and it asks no more on
// that connection; the next connection asks again. Once allowed, the same
// transport turns `device` by itself, and the TV remembers that computer.
void TvSimTest::authorisationPrompt()
{
    AdbHarness adb;
    SimulatedTv::Options options;
    options.requireAuth = true;
    SimulatedTv tv(options);
    QVERIFY(tv.start());
    QCOMPARE(adb.run({"connect", tv.serial()}).out.trimmed(), "failed to authenticate to " + tv.serial());
    QCOMPARE(adb.run({"connect", tv.serial()}).out.trimmed(), "already connected to " + tv.serial());
    QVERIFY(adb.run({"devices", "-l"}).out.contains(
        QRegularExpression(QRegularExpression::escape(tv.serial()) + " +unauthorized transport_id:")));
    QTRY_VERIFY(tv.prompting());

    QCOMPARE(tv.deny(), 1);
    const CmdResult r = adb.shell(tv, "echo hi");
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QString("error: device unauthorized.\nThis adb server's $ADB_VENDOR_KEYS is not set\n"
                            "Try 'adb kill-server' if that seems wrong.\n"
                            "Otherwise check for a confirmation dialog on your device.\n"));
    QVERIFY(adb.run({"devices"}).out.contains(tv.serial() + "\tunauthorized"));
    QCOMPARE(tv.allow(), 0);

    adb.run({"disconnect", tv.serial()});
    QCOMPARE(adb.run({"connect", tv.serial()}).out.trimmed(), "failed to authenticate to " + tv.serial());
    QTRY_VERIFY(tv.prompting());
    QCOMPARE(tv.allow(), 1);
    QTRY_VERIFY(adb.run({"devices"}).out.contains(tv.serial() + "\tdevice"));
    QCOMPARE(adb.shell(tv, "echo hi").out, QString("hi\n"));

    // Later connections from this computer go straight through; another computer is asked.
    adb.run({"disconnect", tv.serial()});
    QCOMPARE(adb.run({"connect", tv.serial()}).out.trimmed(), "connected to " + tv.serial());
    QVERIFY(!tv.prompting());
    QTemporaryDir otherHome;
    AdbHarness other(otherHome.path());
    QCOMPARE(other.run({"connect", tv.serial()}).out.trimmed(), "failed to authenticate to " + tv.serial());
    QTRY_VERIFY(tv.prompting());
}

// The wait before an answer, by what the line runs; -1: the setting is refused.
void TvSimTest::latencyByCommand_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("ms");
    QTest::newRow("any command") << "real" << "echo hi" << 10;
    QTest::newRow("getprop") << "real" << "getprop ro.build.version.sdk" << 15;
    QTest::newRow("settings get") << "real" << "settings get secure screensaver_enabled" << 40;
    QTest::newRow("settings put") << "real" << "settings put secure screensaver_enabled 1" << 10;
    QTest::newRow("resolve-activity") << "real" << "cmd package resolve-activity --brief -c android.intent.category.HOME" << 150;
    QTest::newRow("dumpsys package") << "real" << "dumpsys package com.tv.brevant | grep versionName" << 250;
    QTest::newRow("two reads in one line") << "real" << "getprop a; settings get global b" << 45;
    QTest::newRow("one kind changed") << "real,settings=80" << "settings get global b" << 80;
    QTest::newRow("only one kind") << "dumpsys=300" << "dumpsys package x; settings get global b" << 300;
    QTest::newRow("off again") << "real off" << "dumpsys package x" << 0;
    QTest::newRow("negative") << "settings=-1" << "" << -1;
    QTest::newRow("unknown word after good ones") << "real sometimes=3" << "" << -1;
}

void TvSimTest::latencyByCommand()
{
    QFETCH(QString, setting);
    QFETCH(QString, line);
    QFETCH(int, ms);
    Latency latency;
    QCOMPARE(latency.apply(setting), ms >= 0);
    QCOMPARE(latency.forLine(line), std::max(ms, 0));
}

// Each shell stream waits its own latency: two reads at once take about as
// long as one (loose bounds; what the figures are belongs to benchmarks).
void TvSimTest::parallelReadsWaitTogether()
{
    SimulatedTv::Options options;
    options.latency.dumpsysPackage = 1200;
    AdbHarness adb;
    SimulatedTv tv(options);
    QVERIFY(tv.start() && adb.connect(tv));
    const QStringList read{"-s", tv.serial(), "shell", "dumpsys package com.none"};
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(adb.run(read).code, 0);
    const qint64 one = clock.elapsed();
    QVERIFY2(one >= 1200 && one < 4200, qPrintable(QString::number(one)));

    clock.restart();
    auto first = CommandRunner::exec(kRealAdb, read, 30);
    auto second = CommandRunner::exec(kRealAdb, read, 30);
    QCOMPARE(await(std::move(first)).code, 0);
    QCOMPARE(await(std::move(second)).code, 0);
    const qint64 two = clock.elapsed();
    QVERIFY2(two >= 1200 && two < 2400, qPrintable(QString::number(two)));
}

QTEST_GUILESS_MAIN(TvSimTest)
#include "tst_tvsim.moc"
