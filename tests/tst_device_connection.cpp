// Connecting to the TV and following it, through the real adb client.
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "core/AppPreferences.h"
#include "tvlink/AdbAccess.h"
#include "tvsim/ApkFile.h"
#include <QTcpSocket>
#include "support/AdbHarness.h"
#include "support/FakeAvahi.h"
#include "support/LogText.h"

using namespace TestSupport;
using namespace TvSim;

class DeviceConnectionTest : public QObject {
    Q_OBJECT
private slots:
    void connectAddsTheDefaultPort();
    void connectUsesAGivenPort();
    void refusedAddress();
    void hostNameThisComputerCannotResolve();
    void cancelledConnectStopsWaiting();
    void emptyAddressRunsNothing();
    void deviceListReadsStdoutOnly();
    void sameTvTwiceIsReportedOnce();
    void preferredSerialAmongTwoTvs();
    void droppedTvIsForgottenAtTheNextCheck();
    void disconnectForgetsWhatTheTvShowedButNotTheTv();
    void scanFindsTvsByName();
    void scanWithoutAvahi();
    void connectChoosesTheTvJustConnected();
    void storedAddressChosenAtStart();
    void lateCheckDoesNotUndoADisconnect();
    void operationKeepsTheTvItStartedWith();
    void periodicCheckFindsATvThatCameUp();
    void connectReachesATvThatCameBack();
    void periodicCheckReconnectsTheParentsTv();
    void startReconnectsTheTvUsedLastTime();
    void addressTypedByAnEarlierVersionIsCleanedAtStart();
    void anotherToolsAdbServerIsLeftAlone();
};

namespace {

// A second simulated TV for the world's adb server, on a loopback address of its own.
std::unique_ptr<SimulatedTv> secondTv(quint16 port = 0)
{
    SimulatedTv::Options options;
    options.address = freshLoopbackAddress();
    options.port = port;
    options.model = "Bedroom_TV";
    auto tv = std::make_unique<SimulatedTv>(options);
    return tv->start() ? std::move(tv) : nullptr;
}

}

void DeviceConnectionTest::connectAddsTheDefaultPort()
{
    SimulatedTv::Options options;
    options.port = 5555;
    TvWorld w(options);
    HelperModel model;
    settle(model);
    model.set(&ModelState::ip, " " + w.tv.address() + " \n");

    await(model.link().connect());

    const QString serial = w.tv.address() + ":5555";
    QCOMPARE(AppPreferences::value(AppPreferences::ipKey), std::optional(w.tv.address()));
    QCOMPARE(model.state().deviceSerial, std::optional(serial));
    QCOMPARE(model.state().deviceName, QString("Mi TV 4A"));
    QCOMPARE(model.state().installedVersion.shown(), QString("未安装"));
    QVERIFY(!model.state().errorText);
    QVERIFY(model.state().busyMessage.isEmpty());
    // In the parent's words; the command and adb's answer are details.
    QCOMPARE(shownLines(model), QStringList({"ok:已连上电视 " + serial, "ok:电视已连接：Mi TV 4A（" + serial + "）"}));
    QCOMPARE(logLines(model), QStringList({"cmd:adb connect " + serial, "info:connected to " + serial,
                                          "ok:已连上电视 " + serial, "ok:电视已连接：Mi TV 4A（" + serial + "）"}));
}

void DeviceConnectionTest::connectUsesAGivenPort()
{
    TvWorld w;
    HelperModel model;
    settle(model);
    model.set(&ModelState::ip, w.tv.serial());
    await(model.link().connect());
    QCOMPARE(model.state().deviceSerial, std::optional(w.tv.serial()));
    QCOMPARE(AppPreferences::value(AppPreferences::ipKey), std::optional(w.tv.serial()));
}

void DeviceConnectionTest::refusedAddress()
{
    TvWorld w;
    const QString nobody = w.tv.address() + ":1"; // nothing listens there
    HelperModel model;
    settle(model);
    model.set(&ModelState::ip, nobody);
    await(model.link().connect());
    QVERIFY(!model.state().deviceSerial);
    const QString alert = model.state().errorText.value_or("");
    QVERIFY2(alert.startsWith("连接失败：电视拒绝了连接") && !alert.contains("Connection refused"), qPrintable(alert));
    QVERIFY(model.state().busyMessage.isEmpty());
}

// A host name typed for the address that this computer cannot resolve: the
// TV was never asked, and the parent is told so, in Chinese. (A stand-in adb
// answers as adb does: the real one would ask the system's resolver.)
void DeviceConnectionTest::hostNameThisComputerCannotResolve()
{
    IsolatedApp app;
    app.adb.respond("case \"$1\" in\n"
                    "devices) echo 'List of devices attached' ;;\n"
                    "connect) echo \"failed to resolve host: '${2%%:*}': Name or service not known\" ;;\n"
                    "esac");
    HelperModel model;
    settle(model);
    model.set(&ModelState::ip, "abc");
    await(model.link().connect());
    QVERIFY(!model.state().deviceSerial);
    const QString alert = model.state().errorText.value_or("");
    QVERIFY2(alert.startsWith("连接失败：这台电脑找不到") && alert.contains("还没问到电视") && !alert.contains("电视回答")
                 && !alert.contains("resolve"),
             qPrintable(alert));
}

// A TV that takes the connection and never answers: 取消 ends the wait at
// once, says nothing alarming, and a later connect still works.
void DeviceConnectionTest::cancelledConnectStopsWaiting()
{
    TvWorld w;
    w.tv.setSilent(true);
    HelperModel model;
    settle(model);
    model.set(&ModelState::ip, w.tv.serial());
    QTimer::singleShot(600, &model, [&model] {
        QVERIFY(model.state().connecting);
        model.link().cancelConnect();
    });
    QElapsedTimer clock;
    clock.start();
    const Outcome outcome = await(model.link().connect());
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(outcome.cancelled);
    QVERIFY(!model.state().errorText);
    QVERIFY(!model.state().connecting);
    QVERIFY(model.state().busyMessage.isEmpty());
    QVERIFY(!model.state().deviceSerial);
    QVERIFY(logLines(model).contains("info:已取消连接 " + w.tv.serial()));

    w.tv.setSilent(false);
    model.link().cancelConnect(); // nothing runs: no effect
    await(model.link().connect());
    QTRY_COMPARE_WITH_TIMEOUT(model.state().deviceSerial, std::optional(w.tv.serial()), 15000);
}

void DeviceConnectionTest::emptyAddressRunsNothing()
{
    IsolatedApp app;
    HelperModel model;
    settle(model);
    app.adb.clearCalls();
    model.set(&ModelState::ip, " \t\n");
    await(model.link().connect());
    QCOMPARE(model.state().errorText, std::optional<QString>("先填电视的 IP（电视设置 → 网络 → 当前 WiFi → IP 地址）"));
    QVERIFY(app.adb.calls().isEmpty());
    QVERIFY(!AppPreferences::value(AppPreferences::ipKey));
}

void DeviceConnectionTest::deviceListReadsStdoutOnly()
{
    IsolatedApp app;
    HelperModel model;
    settle(model);
    app.adb.respond("echo '* daemon not running; starting now at tcp:5037' >&2\n"
                    "echo '* daemon started successfully' >&2\n"
                    "echo 'List of devices attached'\n"
                    "echo '10.0.0.7:5555          device product:x model:Living_Room device:x transport_id:3'");
    await(model.link().refreshDevice(true));
    QCOMPARE(model.state().deviceSerial, std::optional<QString>("10.0.0.7:5555"));
    QCOMPARE(model.state().deviceName, QString("Living Room"));
}

void DeviceConnectionTest::sameTvTwiceIsReportedOnce()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    QVERIFY(w.adb.connect(w.tv));
    HelperModel model;
    settle(model); // the start-up check finds the TV
    QCOMPARE(model.state().deviceSerial, std::optional(w.tv.serial()));
    QCOMPARE(model.state().installedVersion.shown(), QString("6.2"));

    w.tv.state().commandLog.clear();
    await(model.link().refreshDevice(false));
    await(model.link().refreshDevice(true));
    QVERIFY(model.state().logs.isEmpty());
    QVERIFY(w.tv.state().commandLog.isEmpty()); // no state refresh
}

void DeviceConnectionTest::preferredSerialAmongTwoTvs()
{
    TvWorld w;
    SimulatedTv::Options options;
    options.address = freshLoopbackAddress();
    options.model = "Bedroom_TV";
    SimulatedTv second(options);
    QVERIFY(second.start());
    QVERIFY(w.adb.connect(w.tv) && w.adb.connect(second));
    w.app.env.set("BR_ADB_SERIAL", second.serial().toUtf8());

    HelperModel model;
    settle(model);
    QCOMPARE(model.state().deviceSerial, std::optional(second.serial()));
    QCOMPARE(model.state().deviceName, QString("Bedroom TV"));
}

void DeviceConnectionTest::droppedTvIsForgottenAtTheNextCheck()
{
    TvWorld w;
    HelperModel model;
    w.connect(model);
    QVERIFY(model.state().deviceSerial);

    w.tv.setOnline(false);
    QTRY_VERIFY_WITH_TIMEOUT(w.adb.run({"devices"}).out.contains("\toffline"), 5000);
    await(model.link().refreshDevice(false));
    await(model.link().refreshDevice(false));
    QVERIFY(!model.state().deviceSerial);
    QCOMPARE(model.state().deviceName, QString());
    const QStringList log = logLines(model);
    QCOMPARE(log.filter("掉线了，重新连接没成功").size(), 1);
    QCOMPARE(log.last(), QString("warn:没有已连接的电视"));
}

void DeviceConnectionTest::disconnectForgetsWhatTheTvShowedButNotTheTv()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    HelperModel model;
    w.connect(model);
    QCOMPARE(model.state().installedVersion.shown(), QString("6.2"));
    model.set(&ModelState::dnsMode, std::optional<QString>("hostname"));

    await(model.link().disconnect());
    QVERIFY(!model.state().deviceSerial);
    QCOMPARE(model.state().deviceName, QString());
    QCOMPARE(model.state().installedVersion.shown(), QString("未检测"));
    QCOMPARE(model.state().dnsMode, std::optional<QString>()); // nothing read from that TV stays on show
    QCOMPARE(AppPreferences::value(AppPreferences::ipKey), std::optional(w.tv.serial())); // the TV itself is remembered
    QCOMPARE(logLines(model), QStringList({"cmd:adb disconnect " + w.tv.serial(), "info:disconnected " + w.tv.serial()}));
    QVERIFY(!w.adb.run({"devices"}).out.contains(w.tv.serial()));
}

// Found by name through the desktop's mDNS daemon (a stand-in on the test's
// own bus, announcing loopback TVs): each TV once, by its own name, with
// whether its debugging port answers; picking one connects to it.
void DeviceConnectionTest::scanFindsTvsByName()
{
    TvWorld w;
    const QString silent = freshLoopbackAddress().toString(); // announced, nothing listens there
    FakeAvahi avahi({{"_androidtvremote2._tcp", "客厅电视", w.tv.address(), 6466, {}},
                     {"_adb._tcp", "adb-12345-abcdef", w.tv.address(), quint16(w.tv.port()), {}},
                     {"_googlecast._tcp", "Chromecast-7d1e", silent, 8009, {"id=7d1e", "fn=卧室的电视"}},
                     {"_ipp._tcp", "打印机", silent, 631, {}}});
    QVERIFY(avahi.running());
    ScopedKnob shortListen(TvLinkModel::scanListenMs(), 300);
    ScopedKnob loopback(FoundTvs::loopbackForTests(), true);
    HelperModel model;
    settle(model);
    await(model.link().scan());
    QVERIFY(!model.state().scanning);
    QCOMPARE(model.state().foundTvs,
             (QList<FoundTvs::Tv>{{"客厅电视", w.tv.address(), quint16(w.tv.port()), true}, {"卧室的电视", silent, 5555, false}}));
    // One for each type the scan asks for, and the two kept open for TVs on wireless debugging.
    QCOMPARE(avahi.browsersMade(), FoundTvs::serviceTypes.size() + 2);
    QVERIFY(model.state().scanNote.isEmpty());

    QVERIFY(await(model.link().connectTo(model.state().foundTvs.first())).ok);
    QCOMPARE(model.state().deviceSerial, std::optional(w.tv.serial()));
}

// No Avahi on the bus: the parent reads that the computer cannot look (not
// that no TV is there), and how to find the address instead.
void DeviceConnectionTest::scanWithoutAvahi()
{
    IsolatedApp app;
    FakeAvahi bus({}, false);
    HelperModel model;
    settle(model);
    await(model.link().scan());
    QVERIFY(!model.state().scanning);
    QVERIFY(model.state().foundTvs.isEmpty());
    const QString how = "这台电脑上没有在运行局域网发现服务（Avahi），没法按名字找电视。请在电视上查它的 IP："
                        "电视设置 → 网络 → 当前 WiFi → IP 地址，填进来再点「连接」。";
    QCOMPARE(model.state().scanNote, how);
    QCOMPARE(logLines(model), QStringList({"warn:" + how}));
}

void DeviceConnectionTest::connectChoosesTheTvJustConnected()
{
    TvWorld w;
    const auto second = secondTv();
    QVERIFY(second && w.adb.connect(w.tv) && w.adb.connect(*second));
    HelperModel model;
    settle(model);
    // Nothing remembered and two TVs: none is chosen, the parent picks one.
    QVERIFY(!model.state().deviceSerial);
    QCOMPARE(model.state().otherTvs.size(), 2);
    SimulatedTv &first = w.tv;
    SimulatedTv &other = *second;
    first.state().commandLog.clear();

    model.set(&ModelState::ip, other.serial());
    QVERIFY(await(model.link().connect()).ok);
    QCOMPARE(model.state().deviceSerial, std::optional(other.serial()));
    QVERIFY(logLines(model).contains("ok:电视已连接：" + model.state().deviceName + "（" + other.serial() + "）"));
    await(model.link().refreshDevice(true)); // the periodic check keeps it
    QVERIFY(await(model.tv().run(TvAction::adBlockOn)).ok);

    QCOMPARE(other.state().global.value("private_dns_mode"), QString("hostname"));
    QVERIFY(first.state().global.value("private_dns_mode") != QString("hostname"));
    QVERIFY(first.state().commandLog.isEmpty());
}

void DeviceConnectionTest::storedAddressChosenAtStart()
{
    TvWorld w;
    const auto second = secondTv(5555);
    QVERIFY(second && w.adb.connect(w.tv) && w.adb.connect(*second));
    // Stored as typed: without the port, which means 5555.
    AppPreferences::setValue(AppPreferences::ipKey, second->address());
    AppPreferences::flush();
    for (int run = 0; run < 2; ++run) { // whatever the order adb lists them in
        HelperModel model;
        settle(model);
        QCOMPARE(model.state().deviceSerial, std::optional(second->serial()));
        QCOMPARE(model.state().deviceName, QString("Bedroom TV"));
    }
}

void DeviceConnectionTest::lateCheckDoesNotUndoADisconnect()
{
    IsolatedApp app;
    // adb lists the TV, slowly once the marker exists, and disconnects at once.
    app.adb.respond("here=$(dirname \"$0\")\n"
                    "case \"$1\" in\n"
                    "devices) [ -f \"$here/slow\" ] && sleep 1\n"
                    "  echo 'List of devices attached'; echo '10.0.0.7:5555 device model:Living_Room' ;;\n"
                    "disconnect) echo \"disconnected $2\" ;;\n"
                    "esac");
    HelperModel model;
    settle(model);
    QCOMPARE(model.state().deviceSerial, std::optional<QString>("10.0.0.7:5555"));

    writeFile(app.resource("slow"), "");
    auto check = model.link().refreshDevice(true); // its answer arrives after the disconnect
    await(model.link().disconnect());
    QVERIFY(!model.state().deviceSerial);
    await(std::move(check));
    QVERIFY(!model.state().deviceSerial);
    QCOMPARE(model.state().deviceName, QString());
}

void DeviceConnectionTest::operationKeepsTheTvItStartedWith()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    const auto second = secondTv();
    QVERIFY(second);
    second->state().secure.insert("screensaver_enabled", "0");
    HelperModel model;
    w.connect(model);
    QCOMPARE(model.state().deviceSerial, std::optional(w.tv.serial()));

    // The screensaver switch waits on its second command while the parent
    // connects to another TV.
    w.tv.state().faults.stallPattern = "screensaver_enabled 1";
    w.tv.state().faults.stallSeconds = 1.5;
    auto enabling = model.tv().run(TvAction::quizScreensaverOn);
    model.set(&ModelState::ip, second->serial());
    QVERIFY(await(model.link().connect()).ok);
    QCOMPARE(model.state().deviceSerial, std::optional(second->serial()));
    second->state().commandLog.clear();
    await(std::move(enabling));

    // A look at the default screensaver setting, three values kept, three writes, three reads.
    QCOMPARE(w.tv.state().commandLog.filter("screensaver").size(), 10);
    QVERIFY(second->state().commandLog.filter("screensaver").isEmpty());
    QCOMPARE(w.tv.state().secure.value("screensaver_components"), QString("com.tv.brevant/.StudyDream"));
    // What the first TV read back is not shown as the second TV's state.
    QVERIFY(!model.state().screensaverOn);
}

void DeviceConnectionTest::periodicCheckFindsATvThatCameUp()
{
    IsolatedApp app;
    // adb lists the TV once the marker exists.
    app.adb.respond("here=$(dirname \"$0\")\n"
                    "echo 'List of devices attached'\n"
                    "[ -f \"$here/up\" ] && echo '10.0.0.7:5555 device model:Living_Room'\n"
                    "true");
    ScopedKnob quickChecks(TvLinkModel::deviceCheckIntervalMs(), 150);
    QCOMPARE(quickChecks.standard(), 8000);
    HelperModel model;
    quickChecks.restore();
    settle(model);
    QVERIFY(!model.state().deviceSerial);

    writeFile(app.resource("up"), "");
    // Nothing but the model's own timer runs the check.
    QTRY_COMPARE_WITH_TIMEOUT(model.state().deviceSerial, std::optional<QString>("10.0.0.7:5555"), 3000);
    QVERIFY(logLines(model).contains("ok:电视已连接：Living Room（10.0.0.7:5555）"));
}

namespace {
// The model connected to the world's TV (with Brevant), which then drops off
// the network; returns once adb lists it offline.
bool connectThenLoseTheTv(TvWorld &w, HelperModel &model)
{
    w.tv.install(SimulatedTv::brevant());
    w.connect(model);
    w.tv.setOnline(false);
    for (int i = 0; i < 50; ++i) {
        if (w.adb.run({"devices"}).out.contains(w.tv.serial() + "\toffline"))
            return true;
        QTest::qWait(100);
    }
    return false;
}
}

void DeviceConnectionTest::connectReachesATvThatCameBack()
{
    // The TV slept and woke up: adb still lists it offline and answers
    // "already connected" to a new connect.
    TvWorld w;
    HelperModel model;
    QVERIFY(connectThenLoseTheTv(w, model));
    w.tv.setOnline(true);
    QVERIFY(await(model.link().connect()).ok);
    QCOMPARE(model.state().deviceSerial, std::optional(w.tv.serial()));
    QVERIFY(!model.state().errorText);
    QVERIFY(w.adb.run({"devices"}).out.contains(w.tv.serial() + "\tdevice"));
    QCOMPARE(model.state().installedVersion.shown(), QString("6.2"));
}

void DeviceConnectionTest::periodicCheckReconnectsTheParentsTv()
{
    TvWorld w;
    HelperModel model;
    QVERIFY(connectThenLoseTheTv(w, model));

    // Still away: one warning, however many checks try.
    await(model.link().refreshDevice(true));
    await(model.link().refreshDevice(true));
    QCOMPARE(logLines(model).filter("掉线了，重新连接没成功").size(), 1);

    w.tv.setOnline(true);
    await(model.link().refreshDevice(true));
    QVERIFY(w.adb.run({"devices"}).out.contains(w.tv.serial() + "\tdevice"));
    QCOMPARE(model.state().deviceSerial, std::optional(w.tv.serial()));
    QVERIFY(!model.state().errorText);
    QCOMPARE(await(model.tv().run(TvAction::launchStudy)).ok, true);
}

void DeviceConnectionTest::startReconnectsTheTvUsedLastTime()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    {
        HelperModel first;
        w.connect(first);
        // A later typing mistake does not replace the address that worked.
        first.set(&ModelState::ip, "127.0.0.1:1");
        QVERIFY(!await(first.link().connect()).ok);
    }
    w.adb.run({"disconnect"});

    HelperModel model;
    settle(model);
    QCOMPARE(model.state().deviceSerial, std::optional(w.tv.serial()));
    QCOMPARE(model.state().installedVersion.shown(), QString("6.2"));
    QVERIFY(!model.state().errorText);

    // A TV that is gone costs one warning line and no alert.
    w.tv.setOnline(false);
    w.adb.run({"disconnect"});
    HelperModel later;
    QSignalSpy done(&later, &HelperModel::startupDone);
    QVERIFY(done.wait(30000));
    QVERIFY(!later.state().deviceSerial);
    QVERIFY(!later.state().errorText);
    QCOMPARE(logLines(later).filter("warn:没能自动连上上次的电视 " + w.tv.serial()).size(), 1);
}

// An earlier version kept the address as typed with a Chinese input method:
// at start-up it is cleaned as a typed one is, stored clean, and reached.
void DeviceConnectionTest::addressTypedByAnEarlierVersionIsCleanedAtStart()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    QString fullWidth;
    for (const QChar c : w.tv.serial())
        fullWidth += c == '.' ? QChar(0x3002) : c == ':' ? QChar(0xFF1A) : QChar(char16_t(c.unicode() - '0' + 0xFF10));
    QCOMPARE(fullWidth.size(), w.tv.serial().size()); // １２７。０。０。１：<port>
    AppPreferences::setValue(AppPreferences::ipKey, fullWidth + "。 ");
    AppPreferences::setValue(AppPreferences::lastConnectedKey, fullWidth);
    AppPreferences::flush();

    HelperModel model;
    QCOMPARE(model.state().ip, w.tv.serial());
    settle(model);
    QCOMPARE(model.state().deviceSerial, std::optional(w.tv.serial()));
    QCOMPARE(model.state().installedVersion.shown(), QString("6.2"));
    QVERIFY(!model.state().errorText);
    QCOMPARE(AppPreferences::value(AppPreferences::ipKey), std::optional(w.tv.serial()));
    QCOMPARE(AppPreferences::value(AppPreferences::lastConnectedKey), std::optional(w.tv.serial()));
}

void DeviceConnectionTest::anotherToolsAdbServerIsLeftAlone()
{
    // Another tool's adb server of another version on the standard port.
    QTcpServer other;
    if (!other.listen(QHostAddress::LocalHost, 5037))
        QSKIP("port 5037 is in use on this machine");
    int reached = 0;
    QObject::connect(&other, &QTcpServer::newConnection, &other, [&] {
        while (QTcpSocket *socket = other.nextPendingConnection()) {
            ++reached;
            socket->write("OKAY00040028"); // host:version → 40
            socket->disconnectFromHost();
        }
    });

    IsolatedApp app;
    app.env.unset("ANDROID_ADB_SERVER_PORT");
    app.env.set("BR_ADB", kRealAdb.toUtf8());
    const AdbServerStop ownServer(AdbAccess::ownServerPort);
    writeFile(app.resource("Brevant.apk"), ApkFile::make(SimulatedTv::brevant()));
    SimulatedTv::Options options;
    options.address = freshLoopbackAddress();
    SimulatedTv tv(options);
    QVERIFY(tv.start());
    {
        HelperModel model;
        settle(model);
        QCOMPARE(qgetenv("ANDROID_ADB_SERVER_PORT"), QByteArray::number(AdbAccess::ownServerPort));
        model.set(&ModelState::ip, tv.serial());
        QVERIFY(await(model.link().connect()).ok);
        QCOMPARE(model.state().deviceSerial, std::optional(tv.serial()));
        QVERIFY(await(model.tv().run(TvAction::installStudy)).ok);
        await(model.tv().refreshAll());
    }
    QCOMPARE(reached, 0);
}

QTEST_GUILESS_MAIN(DeviceConnectionTest)
#include "tst_device_connection.moc"
