#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include "support/FakeAvahi.h"
#include "support/ScopedKnob.h"
#include "support/TestSupport.h"
#include "models/HelperModel.h"
#include "tvlink/NetworkBrowser.h"

using namespace TestSupport;
using namespace std::chrono_literals;
using A = FoundTvs::Announcement;

// Finding TVs through Avahi as the real daemon behaves: late AllForNow,
// resolves that fail only after seconds, duplicates per interface, services
// withdrawn, a bus that restarts.
class ScanTest : public QObject {
    Q_OBJECT
private slots:
    void watchHearsATvComeAndGo();
    void watchListensAgainAfterTheBusRestarts();
    void scanEndsSoonWithUnresolvableServices();
    void scanFoldsDuplicatesAndDropsWithdrawn();
    void scanReportsAsItGoesAndStops();
    void scanFindsAgainAfterTheBusRestarts();
    void scanWithoutAvahi();
    void nameThatIsNoUtf8();
    void floodOfOneDeviceHidesNoTv();
    void oneScanAtATime();
    void addressesNoTvHasAreNotOffered();
    void wirelessDebuggingIsKnockedOnItsOwnPort();
};

namespace {

struct Model {
    IsolatedApp app;
    std::unique_ptr<HelperModel> model;
    Model()
    {
        app.env.set("BR_ADB", "/nonexistent");
        model = std::make_unique<HelperModel>();
        settle(*model);
    }
    const ModelState &state() const { return model->state(); }
};

QStringList names(const QList<A> &heard)
{
    QStringList out;
    for (const A &a : heard)
        out.append(a.name);
    out.sort();
    return out;
}

}

// A TV switching wireless debugging on, off, and on again on a new port is
// heard each time within moments, while the watch stays open.
void ScanTest::watchHearsATvComeAndGo()
{
    FakeAvahi avahi({});
    QVERIFY(avahi.running());
    NetworkBrowser::ServiceWatch watch(QStringLiteral("_adb-tls-connect._tcp"));
    QSignalSpy resolved(&watch, &NetworkBrowser::ServiceWatch::resolved);
    QSignalSpy withdrawn(&watch, &NetworkBrowser::ServiceWatch::withdrawn);
    QVERIFY(await(watch.start()));
    QVERIFY(watch.listening());

    avahi.announce(FakeAvahi::tlsConnect("adb-ZX1-abc123", "127.0.0.1", 40001));
    QTRY_COMPARE_WITH_TIMEOUT(resolved.size(), 1, 2000);
    QCOMPARE(resolved.at(0).at(0).value<A>().port, quint16(40001));
    QCOMPARE(watch.current().size(), 1);

    avahi.withdraw("adb-ZX1-abc123", "_adb-tls-connect._tcp");
    QTRY_COMPARE_WITH_TIMEOUT(withdrawn.size(), 1, 2000);
    QCOMPARE(withdrawn.at(0).at(0).toString(), QString("adb-ZX1-abc123"));
    QVERIFY(watch.current().isEmpty());

    avahi.announce(FakeAvahi::tlsConnect("adb-ZX1-abc123", "127.0.0.1", 40777));
    QTRY_COMPARE_WITH_TIMEOUT(resolved.size(), 2, 2000);
    QCOMPARE(watch.current().value(0).port, quint16(40777));
    // Another type is not this watch's business.
    avahi.announce(FakeAvahi::tlsPairing("adb-ZX1-abc123", "127.0.0.1", 40999));
    QTest::qWait(200);
    QCOMPARE(resolved.size(), 2);
}

void ScanTest::watchListensAgainAfterTheBusRestarts()
{
    FakeAvahi avahi({FakeAvahi::tlsConnect("adb-ZX1-abc123", "127.0.0.1", 40001)});
    NetworkBrowser::ServiceWatch watch(QStringLiteral("_adb-tls-connect._tcp"));
    QSignalSpy listening(&watch, &NetworkBrowser::ServiceWatch::listeningChanged);
    QSignalSpy resolved(&watch, &NetworkBrowser::ServiceWatch::resolved);
    QVERIFY(await(watch.start()));
    QTRY_COMPARE_WITH_TIMEOUT(resolved.size(), 1, 2000);

    avahi.restartBus();
    // Back by itself on a new connection, and hears the TV on its new port.
    avahi.withdraw("adb-ZX1-abc123", "_adb-tls-connect._tcp");
    avahi.announce(FakeAvahi::tlsConnect("adb-ZX1-abc123", "127.0.0.1", 40555));
    QTRY_COMPARE_WITH_TIMEOUT(listening.size(), 3, 8000); // on, off, on
    QVERIFY(watch.listening());
    QTRY_COMPARE_WITH_TIMEOUT(watch.current().value(0).port, quint16(40555), 3000);
    QCOMPARE(watch.current().size(), 1);
    QVERIFY(await(watch.start())); // already listening: nothing new
    QCOMPARE(listening.size(), 3);
}

// 64 names whose addresses expired (each resolve fails after Avahi's 5 s)
// do not hold the scan: it ends soon after AllForNow, well within its limit,
// with the TV that does answer.
void ScanTest::scanEndsSoonWithUnresolvableServices()
{
    QList<A> heard;
    for (int i = 0; i < 64; ++i)
        heard.append(FakeAvahi::addressGone("_googlecast._tcp", QString("Chromecast-%1").arg(i)));
    heard.append({"_androidtvremote2._tcp", "客厅电视", "127.0.0.1", 6466, {}});
    FakeAvahi avahi(heard);
    QElapsedTimer took;
    took.start();
    const auto found = await(NetworkBrowser::browse());
    QVERIFY(found);
    QVERIFY2(took.elapsed() < NetworkBrowser::scanLimit().count(), qPrintable(QString::number(took.elapsed())));
    QVERIFY(took.elapsed() >= 1000); // not before AllForNow
    QCOMPARE(names(*found), QStringList{"客厅电视"});
    QCOMPARE(avahi.resolvesAsked(), 65);
}

// The same service on two interfaces and two protocols is resolved once; a
// service withdrawn before the scan ends is not offered.
void ScanTest::scanFoldsDuplicatesAndDropsWithdrawn()
{
    FakeAvahi avahi({{"_androidtvremote2._tcp", "客厅电视", "127.0.0.1", 6466, {}},
                     {"_androidtvremote2._tcp", "卧室电视", "127.0.0.2", 6466, {}}});
    avahi.setInterfaces({2, 3});
    avahi.setProtocols({0, 1});
    avahi.setAllForNowMs(300);
    QTimer::singleShot(150, [&avahi] { avahi.withdraw("卧室电视", "_androidtvremote2._tcp"); });
    const auto found = await(NetworkBrowser::browse(100ms, {}, nullptr));
    QVERIFY(found);
    QCOMPARE(found->size(), 1);
    QCOMPARE(found->first(), (A{"_androidtvremote2._tcp", "客厅电视", "127.0.0.1", 6466, {}}));
    QCOMPARE(avahi.resolvesAsked(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(avahi.browsersOpen(), 0, 1000); // every browser freed
}

// What is resolved is reported at once, before the scan ends; a stop ends it
// with what was found so far.
void ScanTest::scanReportsAsItGoesAndStops()
{
    FakeAvahi avahi({{"_androidtvremote2._tcp", "客厅电视", "127.0.0.1", 6466, {}}});
    avahi.setAllForNowMs(60000); // a daemon that never says it is done
    ScopedKnob limit(NetworkBrowser::scanLimit(), 30000ms);
    auto stop = std::make_shared<StopSwitch>();
    QList<QList<A>> told;
    QElapsedTimer took;
    took.start();
    const auto found = await(NetworkBrowser::browse(
        [&told, stop](const QList<A> &now) {
            told.append(now);
            QTimer::singleShot(100, [stop] { stop->stop(); });
        },
        stop));
    QVERIFY(took.elapsed() < 2000);
    QCOMPARE(told.size(), 1);
    QCOMPARE(names(told.first()), QStringList{"客厅电视"});
    QVERIFY(found);
    QCOMPARE(names(*found), QStringList{"客厅电视"});
}

// After the system bus restarted, the old connection is dead: the next scan
// makes a new one and finds the TV again.
void ScanTest::scanFindsAgainAfterTheBusRestarts()
{
    FakeAvahi avahi({{"_androidtvremote2._tcp", "客厅电视", "127.0.0.1", 6466, {}}});
    avahi.setAllForNowMs(100);
    const auto first = await(NetworkBrowser::browse(50ms, {}, nullptr));
    QVERIFY(first);
    QCOMPARE(names(*first), QStringList{"客厅电视"});
    avahi.restartBus();
    QVERIFY(avahi.running());
    for (int round = 0; round < 2; ++round) {
        const auto again = await(NetworkBrowser::browse(50ms, {}, nullptr));
        QVERIFY2(again, qPrintable(QString("round %1").arg(round)));
        QCOMPARE(names(*again), QStringList{"客厅电视"});
    }
}

void ScanTest::scanWithoutAvahi()
{
    FakeAvahi bus({}, false);
    QElapsedTimer took;
    took.start();
    QVERIFY(!await(NetworkBrowser::browse()));
    QVERIFY(took.elapsed() < 3000);
}

// A Cast name's bytes that are no UTF-8 read as U+FFFD, the characters around
// them whole (the cut to 256 comes after decoding, never inside a character).
void ScanTest::nameThatIsNoUtf8()
{
    ScopedKnob loopback(FoundTvs::loopbackForTests(), true);
    FakeAvahi avahi({{"_googlecast._tcp", "Chromecast-1", "127.0.0.1", 8009, {"fn=?"}},
                     {"_googlecast._tcp", "Chromecast-2", "127.0.0.2", 8009, {"fn=?"}}});
    avahi.setAllForNowMs(100);
    avahi.setTxtBytes("Chromecast-1", "_googlecast._tcp", "fn=客厅\xff\xfe电视");
    avahi.setTxtBytes("Chromecast-2", "_googlecast._tcp", "fn=" + QByteArray(84, 'a') + QString(100, QChar(0x7535)).toUtf8());
    const auto found = await(NetworkBrowser::browse(50ms, {}, nullptr));
    QVERIFY(found);
    const QList<FoundTvs::Tv> tvs = FoundTvs::among(*found);
    QCOMPARE(tvs.size(), 2);
    QCOMPARE(tvs.at(0).name, QStringLiteral(u"客厅\uFFFD\uFFFD电视"));
    QCOMPARE(tvs.at(1).name, QString(84, 'a') + QString(100, QChar(0x7535))); // 387 bytes, 187 characters
}

// 200 adb services of one computer do not crowd the TV out: its own
// announcement is resolved first and it heads the rows.
void ScanTest::floodOfOneDeviceHidesNoTv()
{
    ScopedKnob loopback(FoundTvs::loopbackForTests(), true);
    QList<A> heard;
    for (int i = 0; i < 200; ++i)
        heard.append({"_adb._tcp", QString("emulator-%1").arg(i), "127.0.0.9", quint16(20000 + i), {}});
    heard.append({"_androidtvremote2._tcp", "客厅电视", "127.0.0.1", 6466, {}});
    FakeAvahi avahi(heard);
    avahi.setAllForNowMs(300);
    QElapsedTimer took;
    took.start();
    const auto found = await(NetworkBrowser::browse(100ms, {}, nullptr));
    QVERIFY(found);
    QVERIFY(took.elapsed() < NetworkBrowser::scanLimit().count());
    const QList<FoundTvs::Tv> tvs = FoundTvs::among(*found);
    QCOMPARE(tvs.value(0).name, QString("客厅电视"));
    QCOMPARE(tvs.size(), 1 + FoundTvs::kRowsPerAddress);
}

// The top bar's button and the guide's 扫描 start one scan, not two beside
// each other; a stop ends the running one at once with what it found.
void ScanTest::oneScanAtATime()
{
    Model m;
    ScopedKnob loopback(FoundTvs::loopbackForTests(), true);
    FakeAvahi avahi({{"_androidtvremote2._tcp", "客厅电视", "127.0.0.1", 6466, {}}});
    avahi.setAllForNowMs(60000);
    ScopedKnob limit(NetworkBrowser::scanLimit(), 30000ms);
    QCoro::Task<> first = m.model->link().scan();
    QVERIFY(m.state().scanning);
    QCoro::Task<> second = m.model->link().scan();
    QVERIFY(second.isReady());
    QTRY_COMPARE(m.state().foundTvs.size(), 1); // shown while the scan goes on
    QVERIFY(m.state().scanning);
    QCOMPARE(avahi.browsersMade(), FoundTvs::serviceTypes.size());
    QElapsedTimer took;
    took.start();
    m.model->link().stopScan();
    await(std::move(first));
    QVERIFY(took.elapsed() < 500);
    QVERIFY(!m.state().scanning);
    QCOMPARE(m.state().foundTvs.value(0).name, QString("客厅电视"));
    QVERIFY(m.state().scanNote.isEmpty());
    QCOMPARE(avahi.browsersMade(), FoundTvs::serviceTypes.size());
    QTRY_COMPARE(avahi.browsersOpen(), 0);
}

// Addresses no TV at home has are never offered (the tests' knob for
// loopback is off here).
void ScanTest::addressesNoTvHasAreNotOffered()
{
    Model m;
    QList<A> heard;
    for (const char *address : {"127.0.0.1", "0.0.0.0", "224.0.0.251", "255.255.255.255", "169.254.7.9"})
        heard.append({"_androidtvremote2._tcp", QString("电视 ") + address, address, 6466, {}});
    FakeAvahi avahi(heard);
    avahi.setAllForNowMs(100);
    await(m.model->link().scan());
    QVERIFY(m.state().foundTvs.isEmpty());
    QCOMPARE(m.state().scanNote, QString("没扫描到电视。多数电视需要手动填 IP。"));
}

// A TV with wireless debugging is knocked on at the port it announced, not
// on 5555: its debugging shows as on.
void ScanTest::wirelessDebuggingIsKnockedOnItsOwnPort()
{
    Model m;
    ScopedKnob loopback(FoundTvs::loopbackForTests(), true);
    const QHostAddress at("127.0.0.77");
    QTcpServer tls, old;
    QVERIFY(tls.listen(at));
    const bool oldPort = old.listen(at, 5555); // also taken elsewhere: then only the TLS port is checked
    FakeAvahi avahi({FakeAvahi::tlsConnect("adb-ZX1-abc123", at.toString(), tls.serverPort()),
                     FakeAvahi::tlsPairing("adb-ZX1-abc123", at.toString(), 37123),
                     {"_androidtvremote2._tcp", "客厅电视", at.toString(), 6466, {}}});
    avahi.setAllForNowMs(100);
    await(m.model->link().scan());
    QCOMPARE(m.state().foundTvs,
             (QList<FoundTvs::Tv>{{"客厅电视", at.toString(), tls.serverPort(), true, "adb-ZX1-abc123", "127.0.0.77:37123"}}));
    QVERIFY(tls.hasPendingConnections());
    if (oldPort)
        QVERIFY(!old.hasPendingConnections());
}

QTEST_GUILESS_MAIN(ScanTest)
#include "tst_scan.moc"
