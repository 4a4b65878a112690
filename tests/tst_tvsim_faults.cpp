// The simulated TV as the TVs of the captures behave when they refuse or are
// slow: appops and startservice refused, an activity that reaches the front
// late, Google TV's default screensaver, Android 14's refusal of old packages.
#include <QTest>

#include "support/AdbHarness.h"
#include "tvsim/ApkFile.h"

using namespace TestSupport;
using namespace TvSim;

class TvSimFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void refusals_data();
    void refusals();
    void activityComesToTheFrontLate();
    void googleTvKeepsItsDefaultScreensaver();
    void androidFourteenRefusesOldPackages();
};

// What the TV answers when told to refuse, as the captured TVs do
// (tests/fixtures/tv/appops, am-service).
void TvSimFaultsTest::refusals_data()
{
    QTest::addColumn<QString>("appops");  // faults.refuseAppOps
    QTest::addColumn<QString>("service"); // faults.refuseService
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<int>("code");
    const QString op = "appops set com.ticara.screensaver SYSTEM_ALERT_WINDOW allow";
    const QString start = "am startservice -n com.ticara.screensaver/com.ticara.screensaver.OverlayClockService";
    const QString starting = "Starting service: Intent { cmp=com.ticara.screensaver/.OverlayClockService }\n";
    QTest::newRow("appops allowed") << "" << "" << op << "" << "" << 0;
    QTest::newRow("op unknown") << "unknown" << "" << op << "" << "Error: Unknown operation string: SYSTEM_ALERT_WINDOW\n" << 255;
    QTest::newRow("appops locked") << "locked" << "" << op << ""
                                   << "Exception occurred while executing 'set':\njava.lang.SecurityException: uid 2000 does not "
                                      "have android.permission.MANAGE_APP_OPS_MODES.\n\tat android.app.ContextImpl.enforce(ContextImpl.java:2073)\n"
                                   << 255;
    QTest::newRow("service starts") << "" << "" << start << starting << "" << 0;
    QTest::newRow("in the background") << "" << "background" << start << starting << "Error: app is in background uid null\n" << 255;
    QTest::newRow("in the background, its record")
        << "" << "background-uid" << start << starting
        << "Error: app is in background uid UidRecord{e6adf73 u0a294 CAC  bg:+15m26s630ms idle change:idle procs:1 seq(0,0,0)}\n" << 255;
    QTest::newRow("not exported") << "" << "not-exported" << start << starting << "Error: Requires permission not exported from uid 10123\n"
                                  << 255;
    QTest::newRow("a permission") << "" << "permission" << start << starting
                                  << "Error: Requires permission android.permission.WRITE_SECURE_SETTINGS\n" << 255;
}

void TvSimFaultsTest::refusals()
{
    QFETCH(QString, appops);
    QFETCH(QString, service);
    QFETCH(QString, line);
    TvState tv;
    tv.packages.insert("com.ticara.screensaver", SimulatedTv::ticaraClock());
    tv.faults.refuseAppOps = appops;
    tv.faults.refuseService = service;
    const ShellOutput r = runShell(tv, line);
    QTEST(QString::fromUtf8(r.out), "out");
    QTEST(QString::fromUtf8(r.err), "err");
    QTEST(r.exitCode, "code");
    QCOMPARE(tv.appOps.contains("com.ticara.screensaver SYSTEM_ALERT_WINDOW"), line.startsWith("appops") && appops.isEmpty());
    QCOMPARE(tv.runningServices.isEmpty(), !line.startsWith("am") || !service.isEmpty());
}

// A TV at a real TV's pace: the activity started reaches the front a while
// later, and until then Android 8+ refuses its app's service as in the background.
void TvSimFaultsTest::activityComesToTheFrontLate()
{
    TvState tv;
    tv.packages.insert("com.ticara.screensaver", SimulatedTv::ticaraClock());
    tv.faults.activityDelayMs = 400;
    const QString front = "dumpsys activity activities | grep ResumedActivity";
    const QString service = "am startservice -n com.ticara.screensaver/com.ticara.screensaver.OverlayClockService";
    runShell(tv, "am start -n com.ticara.screensaver/com.ticara.screensaver.FlipClockDream\\$MainActivity");
    QCOMPARE(QString::fromUtf8(runShell(tv, front).out), QString());
    QCOMPARE(QString::fromUtf8(runShell(tv, service).err), QString("Error: app is in background uid null\n"));
    QTest::qWait(450);
    const QString record = "ActivityRecord{7c1d2e u0 com.ticara.screensaver/.FlipClockDream$MainActivity t12}";
    QCOMPARE(QString::fromUtf8(runShell(tv, front).out), "    topResumedActivity=" + record + "\n  ResumedActivity: " + record + "\n");
    QCOMPARE(runShell(tv, service).exitCode, 0);
    QVERIFY(tv.runningServices.contains("com.ticara.screensaver/com.ticara.screensaver.OverlayClockService"));
    // Before Android 10 dumpsys names it once.
    tv.properties.insert("ro.build.version.sdk", "28");
    QCOMPARE(QString::fromUtf8(runShell(tv, front).out), "    mResumedActivity: " + record + "\n");
}

// Google TV 12 and 14 keep the screensaver in use in screensaver_default_component.
void TvSimFaultsTest::googleTvKeepsItsDefaultScreensaver()
{
    for (const QString profile : {"android12", "android14"}) {
        SimulatedTv tv(*SimulatedTv::Options::profile(profile));
        QCOMPARE(QString::fromUtf8(runShell(tv.state(), "settings get secure screensaver_default_component").out),
                 QString("com.google.android.apps.tv.dreamx/.service.Backdrop\n"));
    }
    SimulatedTv plain;
    QCOMPARE(QString::fromUtf8(runShell(plain.state(), "settings get secure screensaver_default_component").out), QString("null\n"));
}

// Android 14 refuses a package built for Android 5.1 or older, as the captured TVs do.
void TvSimFaultsTest::androidFourteenRefusesOldPackages()
{
    Package built2015 = SimulatedTv::brevant();
    built2015.targetSdk = 22;
    SimulatedTv android14(*SimulatedTv::Options::profile("android14"));
    QCOMPARE(PackageManager::install(android14.state(), ApkFile::make(built2015), {"-r", "-d"}),
             QString("Failure [INSTALL_FAILED_DEPRECATED_SDK_VERSION: App package must target at least SDK version 23, but found 22]"));
    QVERIFY(!android14.state().packages.contains("com.tv.brevant"));
    QCOMPARE(PackageManager::install(android14.state(), ApkFile::make(built2015), {"-r", "-d", "--bypass-low-target-sdk-block"}),
             QString("Success"));
    SimulatedTv android12(*SimulatedTv::Options::profile("android12"));
    QCOMPARE(PackageManager::install(android12.state(), ApkFile::make(built2015), {"-r", "-d"}), QString("Success"));
    // What make-apk writes keeps the target: read back, it is refused the same way.
    QCOMPARE(ApkFile::read(ApkFile::make(built2015))->targetSdk, 22);
}

QTEST_GUILESS_MAIN(TvSimFaultsTest)
#include "tst_tvsim_faults.moc"
