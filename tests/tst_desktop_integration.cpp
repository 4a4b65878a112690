// The desktop side of links: registration as the quorrel:// handler, links
// through xdg-open to the running instance, two launches at once, open-file
// events, and the install script. Real xdg-utils, isolated XDG folders.
#include <QCoreApplication>
#include <QFileOpenEvent>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>

#include <csignal>

#include "app/DesktopRegistration.h"
#include "app/LinkEvents.h"
#include "support/AdbHarness.h"

using namespace TestSupport;
using namespace TvSim;

namespace {

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString quorrelBinary() { return QCoreApplication::applicationDirPath() + "/quorrel"; }

// Private XDG folders for one test and the processes it starts.
struct Desktop {
    QTemporaryDir data, config, state, runtime, temp;
    ScopedEnv env;
    Desktop()
    {
        env.set("XDG_DATA_HOME", data.path().toUtf8());
        env.set("XDG_CONFIG_HOME", config.path().toUtf8());
        env.set("XDG_STATE_HOME", state.path().toUtf8());
        env.set("TMPDIR", temp.path().toUtf8());
        env.set("XDG_RUNTIME_DIR", runtime.path().toUtf8()); // the single-instance socket lives here
        env.unset("QRL_NO_DESKTOP_REGISTRATION");
        env.unset("XDG_CURRENT_DESKTOP");
        env.set("BR_WEB_BASE", "http://127.0.0.1:9");
        env.set("BR_AI_BASE", "http://127.0.0.1:9/v1");
    }
    QString entry() const { return data.filePath("applications/quorrel.desktop"); }
    QString handler() const
    {
        QProcess query;
        query.start("xdg-mime", {"query", "default", "x-scheme-handler/quorrel"});
        query.waitForFinished(10000);
        return QString::fromUtf8(query.readAllStandardOutput()).trimmed();
    }
    QString runLog() const { return readAll(state.filePath("Quorrel/quorrel.log")); }
};

// The apps that a desktop launched for this test's desktop (xdg-open starts
// them on their own), found by the runtime folder in their environment.
void stopAppsOf(const Desktop &desktop)
{
    const QByteArray mark = "XDG_RUNTIME_DIR=" + desktop.runtime.path().toUtf8();
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile environ("/proc/" + pid + "/environ"), command("/proc/" + pid + "/cmdline");
        if (!pid.toInt() || !environ.open(QIODevice::ReadOnly) || !command.open(QIODevice::ReadOnly))
            continue;
        if (environ.readAll().split('\0').contains(mark) && command.readAll().startsWith(quorrelBinary().toUtf8()))
            ::kill(pid.toInt(), SIGTERM);
    }
}

void stop(QProcess &app)
{
    if (app.state() == QProcess::NotRunning)
        return;
    app.terminate();
    if (!app.waitForFinished(5000))
        app.kill();
}

}

class DesktopIntegrationTest : public QObject {
    Q_OBJECT
private slots:
    void handlerList();
    void registrationOnceAndOffUnderTheSwitch();
    void xdgOpenReachesTheRunningApp();
    void xdgOpenStartsTheAppForTheTvUsedLastTime();
    void twoLaunchesAtOnce();
    void openFileEventCarriesALink();
    void installScript();
};

void DesktopIntegrationTest::handlerList()
{
    using DesktopRegistration::withDefaultHandler;
    const QString line = "x-scheme-handler/quorrel=quorrel.desktop";
    QCOMPARE(withDefaultHandler(""), "[Default Applications]\n" + line + "\n");
    QCOMPARE(withDefaultHandler("[Default Applications]\ntext/html=firefox.desktop\n"),
             "[Default Applications]\n" + line + "\ntext/html=firefox.desktop\n");
    QCOMPARE(withDefaultHandler("[Default Applications]\nx-scheme-handler/quorrel=old.desktop\n[Added Associations]\n"),
             "[Default Applications]\n" + line + "\n[Added Associations]\n");
    const QString done = "[Default Applications]\n" + line + "\n";
    QCOMPARE(withDefaultHandler(done), done);
    QCOMPARE(DesktopRegistration::withoutDefaultHandler(done), QString("[Default Applications]\n"));
    QVERIFY(DesktopRegistration::desktopEntry("/opt/My Apps/quorrel").contains("Exec=\"/opt/My Apps/quorrel\" %u\n"));
    QVERIFY(DesktopRegistration::desktopEntry("/usr/bin/quorrel").contains("Exec=/usr/bin/quorrel %u\n"));
}

void DesktopIntegrationTest::registrationOnceAndOffUnderTheSwitch()
{
    Desktop desktop;
    QVERIFY(await(DesktopRegistration::ensure("/opt/quorrel/bin/quorrel")));
    QVERIFY(readAll(desktop.entry()).contains("Exec=/opt/quorrel/bin/quorrel %u"));
    // The icon: the window's blue tile with the TV in white (no currentColor, which panels draw black),
    // as SVG and in every PNG size, each of its size with an opaque blue middle-left and a white TV.
    const QByteArray svg = readAll(desktop.data.filePath("icons/hicolor/scalable/apps/quorrel.svg")).toUtf8();
    QVERIFY(svg.contains("#1677ff") && !svg.contains("currentColor"));
    for (const int n : DesktopRegistration::iconSizes) {
        const QString size = QString("%1x%1").arg(n);
        const QImage png(desktop.data.filePath("icons/hicolor/" + size + "/apps/quorrel.png"));
        QCOMPARE(png.size(), QSize(n, n));
        const QColor tile = png.pixelColor(n / 8 + 1, n / 2), screen = png.pixelColor(n / 2, n * 3 / 8);
        QVERIFY2(tile.alpha() == 255 && tile.blue() > 200 && tile.red() < 90, qPrintable(size + " " + tile.name()));
        QVERIFY2(screen.red() > 230 && screen.green() > 230 && screen.blue() > 230, qPrintable(size + " " + screen.name()));
        QCOMPARE(png.pixelColor(0, 0).alpha(), 0); // a rounded tile
    }
    QCOMPARE(desktop.handler(), QString("quorrel.desktop"));
    QVERIFY(!await(DesktopRegistration::ensure("/opt/quorrel/bin/quorrel"))); // a second start writes nothing

    // Moved elsewhere: the entry follows the binary.
    QVERIFY(await(DesktopRegistration::ensure("/home/me/Quorrel.app/bin/quorrel")));
    QVERIFY(readAll(desktop.entry()).contains("Exec=/home/me/Quorrel.app/bin/quorrel %u"));

    Desktop other;
    other.env.set("QRL_NO_DESKTOP_REGISTRATION", "1");
    QVERIFY(!await(DesktopRegistration::ensure("/opt/quorrel/bin/quorrel")));
    QVERIFY(!QFile::exists(other.entry()));
}

void DesktopIntegrationTest::xdgOpenReachesTheRunningApp()
{
    TvWorld w;
    QVERIFY(w.adb.connect(w.tv)); // the TV is known to the app's adb server
    Desktop desktop;
    QProcess app;
    app.start(quorrelBinary(), {});
    QVERIFY(app.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(desktop.entry()), 15000);
    QVERIFY(readAll(desktop.entry()).contains("Exec=" + quorrelBinary() + " %u"));
    QTRY_COMPARE_WITH_TIMEOUT(desktop.handler(), QString("quorrel.desktop"), 10000);

    QProcess open;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", ":0"); // xdg-open only looks up scheme handlers on a desktop
    open.setProcessEnvironment(environment);
    open.start("xdg-open", {"quorrel://install?app=ADS"});
    QVERIFY(open.waitForFinished(20000));
    QCOMPARE(open.exitCode(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(w.tv.state().global.value("private_dns_mode"), QString("hostname"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(w.tv.state().global.value("private_dns_specifier"), QString("dns.adguard-dns.com"), 10000);
    QVERIFY(app.state() == QProcess::Running); // the link went to this instance
    stop(app);
}

// No app running and an adb server that knows no TV: the link starts the app,
// which reconnects the TV it used last time and installs Brevant there.
void DesktopIntegrationTest::xdgOpenStartsTheAppForTheTvUsedLastTime()
{
    TvWorld w;
    Desktop desktop;
    QProcess registering;
    registering.start(quorrelBinary(), {"--register"});
    QVERIFY(registering.waitForFinished(20000));
    QTRY_COMPARE_WITH_TIMEOUT(desktop.handler(), QString("quorrel.desktop"), 10000);
    QVERIFY(QDir().mkpath(desktop.config.filePath("Quorrel")));
    writeFile(desktop.config.filePath("Quorrel/Quorrel.conf"),
              "[General]\nqrl.lastConnected=" + w.tv.serial().toUtf8() + "\n");

    QProcess open; // xdg-open starts the app on its own: it is stopped below by its folder
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", ":0"); // xdg-open only looks up scheme handlers on a desktop
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    open.setProcessEnvironment(environment);
    open.start("xdg-open", {"quorrel://study"});
    const auto stopAll = qScopeGuard([&] {
        stop(open);
        stopAppsOf(desktop);
    });
    QVERIFY(open.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(w.tv.state().packages.contains("com.tv.brevant"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(desktop.runLog().contains("网页上点了「安装并设置 Brevant」"), 5000);
    QVERIFY(!desktop.runLog().contains("还没有连接电视"));
}

void DesktopIntegrationTest::twoLaunchesAtOnce()
{
    AdbHarness adb; // the app's adb server on a port of the test's own, stopped afterwards
    Desktop desktop;
    QProcess first, second;
    first.start(quorrelBinary(), {"quorrel://clock"});
    second.start(quorrelBinary(), {"quorrel://music"});
    QVERIFY(first.waitForStarted(5000) && second.waitForStarted(5000));
    // One of them hands its link over and ends; the other keeps the window.
    QTRY_VERIFY_WITH_TIMEOUT((first.state() == QProcess::NotRunning) != (second.state() == QProcess::NotRunning), 10000);
    QProcess &ended = first.state() == QProcess::NotRunning ? first : second;
    QCOMPARE(ended.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(desktop.runLog().contains("网页上点了「打开翻页时钟」")
                                 && desktop.runLog().contains("网页上点了「电视上放音乐」"),
                             10000);
    QTest::qWait(300);
    QVERIFY((first.state() == QProcess::NotRunning) != (second.state() == QProcess::NotRunning));
    stop(first);
    stop(second);
}

void DesktopIntegrationTest::openFileEventCarriesALink()
{
    LinkEvents events;
    qApp->installEventFilter(&events);
    QSignalSpy opened(&events, &LinkEvents::linkOpened);
    QCoreApplication::postEvent(qApp, new QFileOpenEvent(QUrl("quorrel://install?app=study")));
    QCoreApplication::postEvent(qApp, new QFileOpenEvent(QString("/home/me/song.mp3"))); // not a link
    QTRY_COMPARE(opened.size(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().first().toUrl(), QUrl("quorrel://install?app=study"));
}

void DesktopIntegrationTest::installScript()
{
    Desktop desktop;
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("QRL_SKIP_BUILD", "1");
    environment.insert("QRL_BUILD_DIR", QFileInfo(QCoreApplication::applicationDirPath()).absolutePath());
    const QString script = QStringLiteral(QRL_SOURCE_DIR) + "/scripts/install.sh";
    const QString app = desktop.data.filePath("Quorrel/Quorrel.app");
    for (int run = 0; run < 2; ++run) { // the second run updates in place
        QProcess install;
        install.setProcessEnvironment(environment);
        install.start("bash", {script});
        QVERIFY(install.waitForFinished(60000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
        QVERIFY(QFileInfo(app + "/bin/quorrel").isExecutable());
        QVERIFY(QFileInfo(app + "/resources/info.json").isFile());
        QVERIFY(readAll(desktop.entry()).contains("Exec=" + app + "/bin/quorrel %u"));
        QCOMPARE(desktop.handler(), QString("quorrel.desktop"));
        QVERIFY(!QFileInfo::exists(app + ".incoming") && !QFileInfo::exists(app + ".previous"));
    }
    // --help and an unknown option say how to use it and change nothing.
    for (const QString &option : {QString("--help"), QString("--frob")}) {
        QProcess asked;
        asked.setProcessEnvironment(environment);
        asked.start("bash", {script, option});
        QVERIFY(asked.waitForFinished(30000));
        QCOMPARE(asked.exitCode(), option == "--help" ? 0 : 2);
        QVERIFY((option == "--help" ? asked.readAllStandardOutput() : asked.readAllStandardError()).contains("Usage: bash scripts/install.sh"));
        QVERIFY(QFileInfo(app + "/bin/quorrel").isExecutable());
    }
    QProcess uninstall;
    uninstall.setProcessEnvironment(environment);
    uninstall.start("bash", {script, "--uninstall"});
    QVERIFY(uninstall.waitForFinished(30000));
    QCOMPARE(uninstall.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(app));
    QVERIFY(!QFile::exists(desktop.entry()));
    QVERIFY(!QFile::exists(desktop.data.filePath("icons/hicolor/48x48/apps/quorrel.png")));
    QCOMPARE(desktop.handler(), QString());
}

QTEST_MAIN(DesktopIntegrationTest)
#include "tst_desktop_integration.moc"
