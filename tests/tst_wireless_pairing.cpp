// A TV on Android TV 14, end to end: it offers only 无线调试 (a pairing code,
// then adb over TLS on a port of its own). Debian's real adb 34 pairs with a
// simulated TV in wireless mode; a stand-in Avahi on the test's own bus
// announces the TV's pairing and connect ports as the real TV does.
#include <QAbstractButton>
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QTest>

#include "core/AppPreferences.h"
#include "models/link/WirelessLink.h"
#include "support/AdbHarness.h"
#include "support/FakeAvahi.h"
#include "support/ScopedKnob.h"
#include "tvlink/WirelessPairing.h"
#include "ui/AppWindow.h"


using namespace TestSupport;
using namespace TvSim;
using FoundTvs::Announcement;

namespace {

const QString kConnect = QStringLiteral("_adb-tls-connect._tcp");
const QString kPairing = QStringLiteral("_adb-tls-pairing._tcp");

SimulatedTv::Options wireless()
{
    SimulatedTv::Options options;
    options.wireless = true;
    options.model = QStringLiteral("Chromecast");
    return options;
}

struct WirelessHome {
    ScopedKnob<bool> loopbackTvs{FoundTvs::loopbackForTests(), true};
    ScopedKnob<int> announcement{WirelessLink::announcementWaitMs(), 1500};
    ScopedKnob<int> checks{TvLinkModel::deviceCheckIntervalMs(), 500};
    TvWorld w{wireless()};
    std::unique_ptr<FakeAvahi> avahi;
    std::unique_ptr<HelperModel> model;

    explicit WirelessHome(bool announcesConnectPort = true)
    {
        QList<Announcement> heard{pairingAnnouncement()};
        if (announcesConnectPort)
            heard.append(connectAnnouncement());
        avahi = std::make_unique<FakeAvahi>(heard);
        model = std::make_unique<HelperModel>();
        settle(*model);
    }
    QString host() const { return w.tv.address(); }
    QString pairingAddress() const { return host() + ':' + QString::number(w.tv.pairingPort()); }
    QString connectAddress() const { return host() + ':' + QString::number(w.tv.connectPort()); }
    Announcement pairingAnnouncement() const { return {kPairing, w.tv.guid(), host(), w.tv.pairingPort(), {}}; }
    Announcement connectAnnouncement() const { return {kConnect, w.tv.guid(), host(), w.tv.connectPort(), {"v=1"}}; }
    QString alert() const { return model->state().errorText.value_or(QString()); }
    // Every line the window's log and the run log file hold.
    QString everythingLogged() const
    {
        QString all;
        for (const LogLine &line : model->state().logs)
            all += line.text + '\n';
        QDirIterator files(qEnvironmentVariable("XDG_STATE_HOME"), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile f(files.next());
            if (f.open(QIODevice::ReadOnly))
                all += QString::fromUtf8(f.readAll());
        }
        return all;
    }
    Outcome pair(const QString &code, QString at = {})
    {
        return await(model->link().pair(at.isEmpty() ? pairingAddress() : at, code));
    }
};

}

class WirelessPairingTest : public QObject {
    Q_OBJECT
private slots:
    void fromTheGuideToALockedTv();
    void aScannedTvShowingItsCodeLeadsToTheForm();
    void aRebootedTvIsFoundAgain();
    void rebootedWhileTheAppWasClosed();
    void anotherTvChosenStaysChosen();
    void oneTvHoweverAdbNamesIt_data();
    void oneTvHoweverAdbNamesIt();
    void failuresAreOneSentence_data();
    void failuresAreOneSentence();
    void noAnnouncementAsksForTheConnectAddress();
    void anUnpairedComputerIsToldToPair();
    void anOldServerIsRestarted();
};

// An empty home → the guide → 配对码 → paired → connected on the announced port → 一键安装.
void WirelessPairingTest::fromTheGuideToALockedTv()
{
    WirelessHome h;
    AppWindow window(h.model.get(), AppWindow::Pages::whenShown);
    window.show();
    QVERIFY(window.findChild<QWidget *>("scroll-guide")->isVisible());

    QLineEdit *address = nullptr, *code = nullptr;
    QAbstractButton *pair = nullptr;
    QTRY_VERIFY(window.findChild<QWidget *>("pairCard"));
    QWidget *card = window.findChild<QWidget *>("pairCard");
    for (QLineEdit *edit : card->findChildren<QLineEdit *>()) {
        if (edit->accessibleName() == "配对地址")
            address = edit;
        if (edit->accessibleName() == "配对码")
            code = edit;
    }
    for (QAbstractButton *button : card->findChildren<QAbstractButton *>())
        if (button->accessibleName() == "配对")
            pair = button;
    QVERIFY(address && code && pair);
    // The TV's pairing screen announces its address: the form has it already.
    QTRY_COMPARE_WITH_TIMEOUT(address->text(), h.pairingAddress(), 5000);

    // The code as a Chinese input method types it.
    QString wide;
    for (const QChar c : h.w.tv.pairingCode())
        wide += QChar(char16_t(c.unicode() - u'0' + 0xFF10));
    code->setText(wide);
    pair->click();
    QVERIFY(code->text().isEmpty()); // good for one pairing
    QTRY_COMPARE_WITH_TIMEOUT(h.model->state().deviceSerial, std::optional(h.connectAddress()), 20000);
    QCOMPARE(h.alert(), QString());
    QVERIFY(h.model->state().waitingForAllow.isEmpty()); // pairing is the permission
    QCOMPARE(AppPreferences::value(AppPreferences::lastGuidKey), std::optional(h.w.tv.guid()));
    QVERIFY(!h.everythingLogged().contains(h.w.tv.pairingCode()));

    auto *install = window.findChild<QAbstractButton *>("guideInstall");
    QTRY_VERIFY(install->isVisible() && install->isEnabled());
    install->click();
    QTRY_VERIFY_WITH_TIMEOUT(h.model->state().homeTaken == true, 30000);
    QCOMPARE(h.alert(), QString());
}

// 扫描 lists a TV whose pairing screen is open with the way in: its code.
void WirelessPairingTest::aScannedTvShowingItsCodeLeadsToTheForm()
{
    WirelessHome h;
    AppWindow window(h.model.get(), AppWindow::Pages::whenShown);
    window.show();
    QTRY_VERIFY(window.findChild<QWidget *>("pairCard"));
    auto *address = window.findChild<QWidget *>("pairCard")->findChild<QLineEdit *>("pairAddress");
    QTRY_COMPARE(address->text(), h.pairingAddress());
    h.model->set(&ModelState::pairAddress, QString());
    address->clear();
    window.findChild<QAbstractButton *>("guideScan")->click();
    QAbstractButton *byCode = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        for (auto *b : window.findChildren<QAbstractButton *>("connectFound"))
            if (b->text() == "用配对码连")
                byCode = b;
        return byCode != nullptr;
    }(), 10000);
    byCode->click();
    QTRY_COMPARE(address->text(), h.pairingAddress());
    QVERIFY(h.model->state().pairNote.contains("配对码"));
}

// Wireless debugging off at the reboot, then on again on a new port: found by
// its guid and connected without a code, its old leftover dropped.
void WirelessPairingTest::aRebootedTvIsFoundAgain()
{
    WirelessHome h;
    QVERIFY(h.pair(h.w.tv.pairingCode()).ok);
    QTRY_COMPARE_WITH_TIMEOUT(h.model->state().deviceSerial, std::optional(h.connectAddress()), 10000);
    const QString before = h.connectAddress();

    h.avahi->withdraw(h.w.tv.guid(), kConnect);
    h.w.tv.reboot();
    QTRY_VERIFY_WITH_TIMEOUT(h.model->state().awayWireless, 20000);
    QVERIFY(h.everythingLogged().contains("无线调试关了"));

    QVERIFY(h.w.tv.setWireless(true));
    QVERIFY(h.connectAddress() != before);
    QElapsedTimer back;
    back.start();
    h.avahi->announce(h.connectAnnouncement());
    QTRY_COMPARE_WITH_TIMEOUT(h.model->state().deviceSerial, std::optional(h.connectAddress()), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(h.model->state().installedVersion.state != AppOnTv::State::unread, 10000);
    qInfo("back on screen %lld ms after the announcement", qint64(back.elapsed()));
    QVERIFY(!h.model->state().awayWireless);
    QCOMPARE(AppPreferences::value(AppPreferences::lastConnectedKey), std::optional(h.connectAddress()));
    QTRY_VERIFY_WITH_TIMEOUT(!h.w.adb.run({"devices"}).out.contains(before), 15000);
}

// The parent moved on to another TV: the wireless one coming back on a new
// port does not take the choice back.
void WirelessPairingTest::anotherTvChosenStaysChosen()
{
    WirelessHome h;
    QVERIFY(h.pair(h.w.tv.pairingCode()).ok);
    SimulatedTv bedroom(SimulatedTv::Options{.address = freshLoopbackAddress(), .model = "Bedroom"});
    QVERIFY(bedroom.start());
    h.model->set(&ModelState::ip, bedroom.serial());
    QVERIFY(await(h.model->link().connect()).ok);
    QCOMPARE(h.model->state().deviceSerial, std::optional(bedroom.serial()));
    QCOMPARE(AppPreferences::value(AppPreferences::lastGuidKey), std::nullopt);

    h.avahi->withdraw(h.w.tv.guid(), kConnect);
    h.w.tv.reboot();
    QVERIFY(h.w.tv.setWireless(true));
    h.avahi->announce(h.connectAnnouncement());
    QTest::qWait(1500);
    QCOMPARE(h.model->state().deviceSerial, std::optional(bedroom.serial()));
}

// An adb with mDNS of its own (not Debian's) lists a TV by its mDNS name,
// alone or beside its address: with its guid heard from Avahi, that is the TV
// connected to by address, and a first start has one TV to choose, not two.
void WirelessPairingTest::oneTvHoweverAdbNamesIt_data()
{
    QTest::addColumn<QString>("listing");
    QTest::addColumn<bool>("connectFirst");
    QTest::addColumn<QString>("chosen");
    const QString byName = "adb-2233fd19-9mU6UL._adb-tls-connect._tcp device product:sabrina model:Chromecast device:sabrina transport_id:2";
    const QString byAddress = "192.168.1.20:37123     device product:sabrina model:Chromecast device:sabrina transport_id:1";
    QTest::newRow("connected by address, listed by its mDNS name only") << byName << true
                                                                         << "adb-2233fd19-9mU6UL._adb-tls-connect._tcp";
    QTest::newRow("a first start, listed both ways") << byName + "\n" + byAddress << false << "192.168.1.20:37123";
}

void WirelessPairingTest::oneTvHoweverAdbNamesIt()
{
    QFETCH(QString, listing);
    QFETCH(bool, connectFirst);
    QFETCH(QString, chosen);
    ScopedKnob<bool> loopbackTvs{FoundTvs::loopbackForTests(), true};
    IsolatedApp app;
    app.adb.respond(("case \"$1\" in connect) echo \"connected to $2\" ;; devices) printf 'List of devices attached\\n%s\\n' '"
                     + listing + "' ;; esac").toUtf8());
    FakeAvahi avahi({{kConnect, "adb-2233fd19-9mU6UL", "192.168.1.20", 37123, {"v=1"}}});
    HelperModel model;
    settle(model);
    QTRY_VERIFY(model.link().wireless().guids().contains("adb-2233fd19-9mU6UL"));
    if (connectFirst) {
        model.set(&ModelState::ip, QStringLiteral("192.168.1.20:37123"));
        QVERIFY(await(model.link().connect()).ok);
    }
    QTRY_COMPARE(model.state().deviceSerial, std::optional(chosen));
    QVERIFY(model.state().otherTvs.isEmpty());
    QVERIFY(model.state().waitingForAllow.isEmpty());
}

// The TV rebooted while the app was closed: the next start finds it on its
// new port by its guid, without a code.
void WirelessPairingTest::rebootedWhileTheAppWasClosed()
{
    WirelessHome h;
    QVERIFY(h.pair(h.w.tv.pairingCode()).ok);
    h.model.reset();
    h.avahi->withdraw(h.w.tv.guid(), kConnect);
    h.w.tv.reboot();
    QVERIFY(h.w.tv.setWireless(true));
    h.avahi->announce(h.connectAnnouncement());
    HelperModel next;
    QTRY_COMPARE_WITH_TIMEOUT(next.state().deviceSerial, std::optional(h.connectAddress()), 10000);
    QCOMPARE(next.state().errorText, std::nullopt);
}

void WirelessPairingTest::failuresAreOneSentence_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("said");
    QTest::newRow("a wrong code") << "wrong code" << "配对码不对";
    QTest::newRow("the pairing screen closed") << "closed" << "没有回应";
    QTest::newRow("an adb that cannot pair") << "adb 29" << "不会用配对码配对";
    QTest::newRow("five digits") << "short code" << "6 位数字";
    QTest::newRow("a port that accepts and stays silent") << "silent" << "没有完成配对";
}

// Each ends with one plain sentence and nothing half-done: no guid kept, no TV chosen.
void WirelessPairingTest::failuresAreOneSentence()
{
    QFETCH(QString, failure);
    QFETCH(QString, said);
    WirelessHome h;
    ScopedEnv env;
    QString code = h.w.tv.pairingCode();
    QString at = h.pairingAddress();
    QTcpServer silent; // adb's pair would wait for it for ever
    ScopedKnob<int> pairLimit(WirelessPairing::pairLimitMs(), 2000);
    if (failure == "silent") {
        QVERIFY(silent.listen(QHostAddress(h.host()), 0));
        at = h.host() + ':' + QString::number(silent.serverPort());
    }
    if (failure == "wrong code")
        code = code == "000000" ? "111111" : "000000";
    else if (failure == "closed")
        QVERIFY(h.w.tv.setPairing(false) || !h.w.tv.pairingOpen());
    else if (failure == "short code")
        code.chop(1);
    else if (failure == "adb 29") {
        const QString old = QStringLiteral(QRL_OLD_ADB);
        if (old.isEmpty())
            QSKIP("no adb 29 here (bash scripts/deps.sh --tests keeps one in .tools/adb-29/)");
        env.set("BR_ADB", old.toUtf8());
    }
    const Outcome outcome = h.pair(code, at);
    QVERIFY(!outcome.ok);
    QVERIFY2(h.alert().contains(said), qPrintable(h.alert()));
    QCOMPARE(h.alert().count(QStringLiteral("。")) <= 2, true);
    if (failure == "adb 29")
        QVERIFY(h.alert().contains("sudo apt"));
    QCOMPARE(AppPreferences::value(AppPreferences::lastGuidKey), std::nullopt);
    QCOMPARE(h.model->state().deviceSerial, std::nullopt);
    QVERIFY(!h.model->state().pairing);
    QVERIFY(!h.everythingLogged().contains(h.w.tv.pairingCode()));
    if (failure == "wrong code") // the TV's screen stays open for another try
        QVERIFY(h.pair(h.w.tv.pairingCode()).ok);
}

// Paired, but nothing announces the connect port: the parent is asked for the
// address the 无线调试 screen shows, and the ordinary address field connects.
void WirelessPairingTest::noAnnouncementAsksForTheConnectAddress()
{
    WirelessHome h(false);
    const Outcome outcome = h.pair(h.w.tv.pairingCode());
    QVERIFY(outcome.ok);
    QVERIFY2(h.model->state().pairNote.contains("IP 地址和端口"), qPrintable(h.model->state().pairNote));
    QCOMPARE(h.model->state().deviceSerial, std::nullopt);
    h.model->set(&ModelState::ip, h.connectAddress());
    QVERIFY(await(h.model->link().connect()).ok);
    QCOMPARE(h.model->state().deviceSerial, std::optional(h.connectAddress()));
}

// 连接 to a TV on wireless debugging this computer never paired with: the
// TV refuses it, and the parent reads how to pair, not to turn on ADB 调试.
void WirelessPairingTest::anUnpairedComputerIsToldToPair()
{
    WirelessHome h;
    QTRY_VERIFY(h.model->link().wireless().isWirelessAddress(h.connectAddress()));
    h.model->set(&ModelState::ip, h.connectAddress());
    QVERIFY(!await(h.model->link().connect()).ok);
    QVERIFY2(h.alert().contains("使用配对码配对设备"), qPrintable(h.alert()));
    QVERIFY(!h.alert().contains("ADB 调试"));
    QCOMPARE(h.model->state().deviceSerial, std::nullopt);
}

// An adb 29 server left on the app's port: adb 34's pair would meet
// "unknown host service"; the app restarts the server once and pairs.
void WirelessPairingTest::anOldServerIsRestarted()
{
    const QString old = QStringLiteral(QRL_OLD_ADB);
    if (old.isEmpty())
        QSKIP("no adb 29 here (bash scripts/deps.sh --tests keeps one in .tools/adb-29/)");
    WirelessHome h;
    // The model's own checks may start a new server between the two steps: until the old one answers.
    bool oldServer = false;
    for (int attempt = 0; attempt < 5 && !oldServer; ++attempt) {
        h.w.adb.run({"kill-server"});
        QVERIFY(await(CommandRunner::exec(old, {"start-server"}, 20)).ok());
        oldServer = !h.w.adb.run({"host-features"}).out.contains("sendrecv_v2");
    }
    QVERIFY(oldServer);
    QVERIFY(h.pair(h.w.tv.pairingCode()).ok);
    QVERIFY(h.everythingLogged().contains("已重新启动"));
    QTRY_COMPARE_WITH_TIMEOUT(h.model->state().deviceSerial, std::optional(h.connectAddress()), 10000);
}

QTEST_MAIN(WirelessPairingTest)
#include "tst_wireless_pairing.moc"
