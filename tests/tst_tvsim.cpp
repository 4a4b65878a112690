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
    void pushArrivesByteExact();
    void installRules_data();
    void installRules();
    void uninstall();
    void broadcastReachesTheReceiver();
    void droppedTvIsListedOffline();
    void stalledCommandIsEndedByTheClientLimit();
    void unauthorizedTv();
};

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

// The shell on its own (no adb): every form of command line the app sends.
void TvSimTest::shellLanguage_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("out");
    QTest::addColumn<int>("code");
    QTest::newRow("unset setting") << "settings get global private_dns_mode" << "null\n" << 0;
    QTest::newRow("empty quoted value") << "settings put global private_dns_specifier ''; settings get global "
                                           "private_dns_specifier"
                                        << "\n" << 0;
    QTest::newRow("missing property") << "getprop ro.nothing" << "\n" << 0;
    QTest::newRow("escaped dollar") << "echo a\\$b \"c\\$d\" 'e$f' g$HOME \"$EXTERNAL_STORAGE\" $NOPE." << "a$b c$d e$f g/ /sdcard .\n" << 0;
    QTest::newRow("missing package") << "dumpsys package com.none"
                                     << "Dexopt state:\n  Unable to find package: com.none\n\nCompiler stats:\n"
                                        "  Unable to find package: com.none\n" << 0;
    QTest::newRow("intents name the short component")
        << "am start -n com.tv.brevant/com.tv.brevant.MainActivity"
        << "Starting: Intent { cmp=com.tv.brevant/.MainActivity }\n" << 0;
    QTest::newRow("updated system app lists both versions")
        << "dumpsys package com.tv.brevant | grep versionName" << "    versionName=6.2\n    versionName=5.0\n" << 0;
    QTest::newRow("grep filters, exit 1 when nothing") << "dumpsys package com.none | grep versionName" << "" << 1;
    QTest::newRow("ls of a missing folder to /dev/null") << "ls -1 /sdcard/none 2>/dev/null" << "" << 1;
    QTest::newRow("unknown command") << "frobnicate" << "" << 127;
    QTest::newRow("glob removes files") << "mkdir -p /sdcard/m; rm -f /sdcard/m/*; ls -1 /sdcard/m" << "" << 0;
    QTest::newRow("home activity") << "cmd package set-home-activity com.tv.brevant/.MainActivity" << "Success\n" << 0;
    QTest::newRow("missing activity") << "am start -n com.none/.Main" << "Starting: Intent { cmp=com.none/.Main }\n"
                                      << 255;
    QTest::newRow("missing service") << "am stopservice -n com.none/.Svc"
                                     << "Stopping service: Intent { cmp=com.none/.Svc }\n" << 255;
    QTest::newRow("broadcast without receiver")
        << "am broadcast -a x.Y" << "Broadcasting: Intent { act=x.Y }\nBroadcast completed: result=0\n" << 0;
}

void TvSimTest::shellLanguage()
{
    QFETCH(QString, line);
    TvState tv;
    Package brevant = SimulatedTv::brevant();
    brevant.factoryVersionName = "5.0";
    tv.packages.insert("com.tv.brevant", brevant);
    tv.files.insert("/sdcard/m/x.mp3", "x");
    const ShellOutput r = runShell(tv, line);
    QTEST(QString::fromUtf8(r.out), "out");
    QTEST(r.exitCode, "code");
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
    QTest::addColumn<bool>("android10");
    QTest::newRow("exec:cmd (Android 9)") << false;
    QTest::newRow("abb_exec (Android 10+)") << true;
}

void TvSimTest::installRules()
{
    QFETCH(bool, android10);
    AdbHarness adb;
    SimulatedTv::Options options;
    options.android10Install = android10;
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
    QVERIFY(r.out.startsWith("Broadcasting: Intent { act=com.tv.brevant.PUSH_CONFIG flg=0x20 "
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

void TvSimTest::unauthorizedTv()
{
    AdbHarness adb;
    SimulatedTv tv;
    tv.setRequireAuth(true);
    QVERIFY(tv.start());
    adb.run({"connect", tv.serial()});
    QTRY_VERIFY_WITH_TIMEOUT(adb.run({"devices"}).out.contains(tv.serial() + "\tunauthorized"), 5000);
}

QTEST_GUILESS_MAIN(TvSimTest)
#include "tst_tvsim.moc"
