#include <QTest>
#include <QTemporaryDir>

#include "tvlink/AdbAccess.h"

#include "models/HelperModel.h"
#include "support/TestSupport.h"

using namespace TestSupport;

class AdbAccessTest : public QObject {
    Q_OBJECT
private slots:
    void missingAdbLogsEvenWhenQuiet();
    void nonExecutableShippedAdbIsSkipped();
    void packagesAreFoundInResources();
    void loggingRules_data();
    void loggingRules();
    void targetPutsTheSerialFirst();
    void shellSendsTheCommandLineAsOneArgument();
};

void AdbAccessTest::missingAdbLogsEvenWhenQuiet()
{
    IsolatedApp app;
    app.env.set("BR_ADB", app.resource("no-such-adb").toUtf8());
    HelperModel model;
    settle(model);

    const CmdResult quiet = await(TvSession("tv:5555", model.link().port()).shell("getprop ro.build.version.sdk"));
    QCOMPARE(quiet.code, -1);
    QVERIFY(quiet.out.isEmpty());
    QCOMPARE(quiet.err, QString("找不到 adb（App 内的 adb 丢失了）"));
    const CmdResult shown = await(model.link().port()->adb({"devices"}, 60, true));
    QCOMPARE(shown.code, -1);

    const auto logs = model.state().logs;
    QCOMPARE(logs.size(), 2); // one error line per call, no cmd line
    for (const LogLine &line : logs) {
        QCOMPARE(line.kind, LogKind::error);
        QCOMPARE(line.text, QString("找不到 adb（App 内的 adb 丢失了）"));
    }
}

void AdbAccessTest::nonExecutableShippedAdbIsSkipped()
{
    IsolatedApp app;
    QCOMPARE(AdbAccess::adbPath(), std::optional(app.adb.path()));
    QFile::setPermissions(app.adb.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The search goes on to the installed adb (the test machine has Debian's).
    QCOMPARE(AdbAccess::adbPath(), AdbAccess::firstExecutable(AdbAccess::adbCandidates()));
    QVERIFY(AdbAccess::adbPath().has_value());

    // Missing, not executable, a folder: each is passed over; none usable: no adb at all.
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing"), plain = dir.filePath("plain"), folder = dir.filePath("folder"),
                  tool = dir.filePath("tool");
    writeFile(plain, "#!/bin/sh\n");
    QDir(dir.path()).mkdir("folder");
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeFile(tool, "#!/bin/sh\n", true);
    QCOMPARE(AdbAccess::firstExecutable({missing, plain, folder, tool}), std::optional(tool));
    QCOMPARE(AdbAccess::firstExecutable({missing, plain, folder}), std::nullopt);
}

void AdbAccessTest::packagesAreFoundInResources()
{
    IsolatedApp app;
    QVERIFY(!AdbAccess::resourceFile("Brevant.apk") && !AdbAccess::resourceFile("TicaraClock.apk"));
    writeFile(app.resource("Brevant.apk"), "apk");
    QCOMPARE(AdbAccess::resourceFile("Brevant.apk"), std::optional(app.resource("Brevant.apk")));
    QVERIFY(!AdbAccess::resourceFile("TicaraClock.apk"));
    QCOMPARE(AdbAccess::resources(), app.resources.path());
}

void AdbAccessTest::loggingRules_data()
{
    QTest::addColumn<QByteArray>("respond");
    QTest::addColumn<bool>("show");
    QTest::addColumn<QStringList>("expected"); // "kind:text" per log line

    QTest::newRow("output, exit 0") << QByteArray("echo '  connected to 10.0.0.5:5555  '") << true
                                    << QStringList{"cmd:adb connect 10.0.0.5:5555", "info:connected to 10.0.0.5:5555"};
    QTest::newRow("stdout and stderr, exit 1") << QByteArray("printf 'a\\n'; printf 'b\\n' >&2; exit 1") << true
                                               << QStringList{"cmd:adb connect 10.0.0.5:5555", "warn:a\nb"};
    QTest::newRow("no output") << QByteArray("true") << true << QStringList{"cmd:adb connect 10.0.0.5:5555"};
    QTest::newRow("quiet") << QByteArray("echo connected; exit 1") << false << QStringList{};
}

void AdbAccessTest::loggingRules()
{
    QFETCH(QByteArray, respond);
    QFETCH(bool, show);
    QFETCH(QStringList, expected);
    IsolatedApp app;
    HelperModel model;
    settle(model);
    app.adb.respond(respond);

    await(model.link().port()->adb({"connect", "10.0.0.5:5555"}, 60, show));

    const char *kinds[] = {"info", "ok", "warn", "error", "cmd"};
    QStringList logged;
    for (const LogLine &line : model.state().logs)
        logged << QString(kinds[int(line.kind)]) + ":" + line.text;
    QCOMPARE(logged, expected);
}

void AdbAccessTest::targetPutsTheSerialFirst()
{
    IsolatedApp app;
    HelperModel model;
    const QStringList args{"install", "-r", "/tmp/Brevant.apk"};
    QVERIFY(!model.link().session()); // no TV, nothing to aim at
    model.set(&ModelState::deviceSerial, QString("192.168.1.20:5555"));
    QCOMPARE(model.link().session()->target(args),
             QStringList({"-s", "192.168.1.20:5555", "install", "-r", "/tmp/Brevant.apk"}));
}

void AdbAccessTest::shellSendsTheCommandLineAsOneArgument()
{
    IsolatedApp app;
    HelperModel model;
    settle(model);
    model.set(&ModelState::deviceSerial, QString("127.0.0.1:5555"));
    app.adb.clearCalls();
    app.adb.respond("echo 'versionName=6.2'");

    const CmdResult r = await(model.link().session()->shell("dumpsys package com.tv.brevant | grep versionName"));
    QCOMPARE(r.out, QString("versionName=6.2\n"));
    QCOMPARE(app.adb.calls().last(),
             QStringList({"-s", "127.0.0.1:5555", "shell", "dumpsys package com.tv.brevant | grep versionName"}));
    QVERIFY(model.state().logs.isEmpty());
}

QTEST_GUILESS_MAIN(AdbAccessTest)
#include "tst_adb_access.moc"
