#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "support/FakeAvahi.h"
#include "support/ScopedKnob.h"
#include "support/TestSupport.h"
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
};

namespace {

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

QTEST_GUILESS_MAIN(ScanTest)
#include "tst_scan.moc"
