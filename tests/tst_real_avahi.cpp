// Finding the TV through Debian's real avahi-daemon, in network namespaces
// of the test's own: tests/RealAvahiTest.sh makes them, announces the TV and
// the rest on the "tv" side and runs this program on the "pc" side (two
// interfaces on the tv's network), with BR_AVAHI_BUS pointing at that side's
// daemon. `--listen PORT` is the TV's debugging port for that script (it
// accepts and closes).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <memory>

#include "real_avahi/AvahiProbe.h"
#include "real_avahi/World.h"
#include "support/TestSupport.h"
#include "tvlink/FoundTvs.h"
#include "tvlink/NetworkBrowser.h"

using namespace std::chrono_literals;
using FoundTvs::Announcement;
using TestSupport::await;

namespace {

const QString kConnect = QStringLiteral("_adb-tls-connect._tcp");
const QString kTvName = QStringLiteral("adb-TESTSERIAL-AbCdEf");
// Avahi gives up on a service whose host has no address after 5 s (the
// habits below measure it): a scan that waits for such resolves takes longer.
constexpr qint64 kUnderAvahisResolveTimeoutMs = 4500;

const Announcement *find(const QList<Announcement> &heard, const QString &type, const QString &name)
{
    const auto it = std::find_if(heard.cbegin(), heard.cend(),
                                 [&](const Announcement &a) { return a.type == type && a.name == name; });
    return it == heard.cend() ? nullptr : &*it;
}

qsizetype times(const QList<Announcement> &heard, const QString &type, const QString &name)
{
    return std::count_if(heard.cbegin(), heard.cend(), [&](const Announcement &a) { return a.type == type && a.name == name; });
}

QString describe(const FoundTvs::Tv &t)
{
    return QStringList{t.name, t.adbAddress(), t.debugging ? QStringLiteral("on") : QStringLiteral("off"), t.guid,
                       t.pairingAddress}
        .join(QLatin1Char(' '));
}

// The rows FoundTvs makes of the TV's address, in words (what a failure shows).
QStringList rowsOf(const QList<Announcement> &heard, const QString &address)
{
    QStringList rows;
    for (const FoundTvs::Tv &t : FoundTvs::among(heard))
        if (t.address == address)
            rows.append(describe(t));
    return rows;
}

}

class RealAvahiTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void theDaemonsHabits();
    void aScanHearsTheTvPastWhatCannotBeResolved();
    void aStopEndsTheScanAtOnce();
    void aWatchHearsATvTurningDebuggingOnAndOff();
    void aScanFindsTheTvAgainAfterTheBusRestarts();

private:
    // Each scan ends with its resolves of the 67 names without address still
    // waiting on the app's connection for Avahi's 5 s; the scans, the stop
    // and the watch below follow one another at once, so that the next ones'
    // calls meet them (the bus takes 128 waiting calls per connection).

    QStringList theTv() const
    {
        return {describe({QStringLiteral("客厅电视"), world.tvAddress, world.connectPort, false, kTvName,
                          world.tvAddress + QLatin1Char(':') + QString::number(world.pairingPort)})};
    }

    AvahiWorld world;
};

void RealAvahiTest::initTestCase()
{
    const auto made = AvahiWorld::fromEnvironment();
    if (!made)
        QSKIP("runs inside the namespaces tests/RealAvahiTest.sh makes");
    world = *made;
}

// What the real daemon does, measured through D-Bus, held against what the
// app's browser counts on: AllForNow comes soon, each service is reported
// once per interface it is heard on (the browser folds them), a service
// whose host has no address fails (late), resolves run side by side, and a
// withdrawn service is reported removed.
void RealAvahiTest::theDaemonsHabits()
{
    AvahiProbe probe(NetworkBrowser::busAddress());
    QVERIFY(probe.connected());

    struct Browsed {
        QString type;
        int expected;
        QString path;
        qint64 asked = 0, replied = 0, allForNow = -1;
    };
    QList<Browsed> browsed{{kConnect, 2, {}}, {QStringLiteral("_adb._tcp"), world.floodCount, {}},
                           {QStringLiteral("_quorrel-nothing._tcp"), 0, {}}};
    for (Browsed &b : browsed) {
        b.asked = probe.now();
        b.path = probe.browse(b.type, &b.replied);
        QVERIFY2(!b.path.isEmpty(), qPrintable(b.type));
    }
    for (Browsed &b : browsed) {
        b.allForNow = probe.waitFor(b.path, QStringLiteral("AllForNow"), 5000);
        const QList<AvahiProbe::Heard> items = probe.from(b.path, QStringLiteral("ItemNew"));
        QHash<QString, int> times;
        int beforeReply = 0;
        for (const AvahiProbe::Heard &h : items) {
            ++times[h.args.value(2).toString()];
            beforeReply += h.at < b.replied ? 1 : 0;
        }
        const int duplicates = int(items.size() - times.size());
        const qint64 cacheExhausted = probe.waitFor(b.path, QStringLiteral("CacheExhausted"), 0);
        qInfo("habit: browse %s: reply %lld ms, first ItemNew %lld ms, CacheExhausted %lld ms, AllForNow %lld ms after "
              "ServiceBrowserNew; %d items (%d duplicates, %d before the reply)",
              qPrintable(b.type), b.replied - b.asked, items.isEmpty() ? -1 : items.first().at - b.asked,
              cacheExhausted < 0 ? -1 : cacheExhausted - b.asked, b.allForNow < 0 ? -1 : b.allForNow - b.asked,
              int(items.size()), duplicates, beforeReply);
        QVERIFY2(b.allForNow >= 0 && b.allForNow - b.asked < 3000, qPrintable(b.type));
        QCOMPARE(times.size(), b.expected);
        // IPv4 only: once on each of the pc's interfaces.
        QCOMPARE(duplicates, b.expected * (world.pcInterfaces - 1));
        for (auto it = times.cbegin(); it != times.cend(); ++it)
            QVERIFY2(it.value() == world.pcInterfaces, qPrintable(it.key()));
    }

    // Resolving at once the TV and every service without an address, one of
    // them also through a resolver object; then the whole flood at once.
    // (Together they would pass the bus's limit of calls waiting for a reply
    // on one connection, 128 on a system bus: the rest are refused with
    // LimitsExceeded. The browser keeps within it, see kMostResolving.)
    const qint64 started = probe.now();
    const int tv = probe.startResolve(kTvName, kConnect);
    QList<int> ghosts;
    for (const auto &[type, name] : std::as_const(world.unresolvable))
        ghosts.append(probe.startResolve(name, type));
    const QString ghostResolver = probe.resolver(world.unresolvable.first().second, world.unresolvable.first().first);
    QVERIFY(!ghostResolver.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(probe.resolvesDone(), 15000);
    const qint64 failure = probe.waitFor(ghostResolver, QStringLiteral("Failure"), 8000);
    probe.free(ghostResolver, QStringLiteral("org.freedesktop.Avahi.ServiceResolver"));

    const AvahiProbe::Resolve &tvResolved = probe.resolves().at(tv);
    qInfo("habit: the TV resolved in %lld ms to %s:%u", tvResolved.endedAt - tvResolved.startedAt,
          qPrintable(tvResolved.address), tvResolved.port);
    QCOMPARE(tvResolved.error, QString());
    QCOMPARE(tvResolved.address, world.tvAddress);
    QCOMPARE(tvResolved.port, world.connectPort);
    qint64 firstGhostEnd = std::numeric_limits<qint64>::max(), lastGhostEnd = 0;
    for (const int i : std::as_const(ghosts)) {
        const AvahiProbe::Resolve &r = probe.resolves().at(i);
        if (i <= ghosts.first() + 2) // one of each type
            qInfo("habit: ResolveService of %s (host without address) failed after %lld ms: %s", qPrintable(r.name),
                  r.endedAt - r.startedAt, qPrintable(r.error));
        QCOMPARE(r.error, QStringLiteral("org.freedesktop.Avahi.TimeoutError"));
        // What makes a scan that waits for them too slow (see kUnderAvahisResolveTimeoutMs).
        QVERIFY(r.endedAt - r.startedAt > kUnderAvahisResolveTimeoutMs);
        firstGhostEnd = std::min(firstGhostEnd, r.endedAt);
        lastGhostEnd = std::max(lastGhostEnd, r.endedAt);
    }
    qInfo("habit: ServiceResolver Failure for a host without address after %lld ms", failure < 0 ? -1 : failure - started);
    QVERIFY(failure >= 0);
    // Side by side: all of them end at about one time-out, not one after another.
    qInfo("habit: %d failing resolves at once ended within %lld ms of each other", int(ghosts.size()),
          lastGhostEnd - firstGhostEnd);
    QVERIFY(lastGhostEnd - firstGhostEnd < 1500);

    const qint64 floodStarted = probe.now();
    const int floodFirst = int(probe.resolves().size());
    for (int i = 1; i <= world.floodCount; ++i)
        probe.startResolve(QStringLiteral("adb-FLOOD%1-Fl00dX").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("_adb._tcp"));
    QTRY_VERIFY_WITH_TIMEOUT(probe.resolvesDone(), 10000);
    int floodResolved = 0;
    qint64 floodLast = 0;
    QHash<QString, int> floodErrors;
    for (int i = floodFirst; i < probe.resolves().size(); ++i) {
        const AvahiProbe::Resolve &r = probe.resolves().at(i);
        floodLast = std::max(floodLast, r.endedAt - floodStarted);
        if (r.error.isEmpty() && r.address == world.floodAddress)
            ++floodResolved;
        else
            ++floodErrors[r.error];
    }
    qInfo("habit: %d resolves of one host at once: %d resolved, the last after %lld ms; errors: %s", world.floodCount,
          floodResolved, floodLast, qPrintable(QStringList(floodErrors.keys()).join(QLatin1Char(' '))));
    QCOMPARE(floodResolved, world.floodCount);

    // A service announced while the browser is open, then withdrawn.
    const QString going = QStringLiteral("adb-GOING0003-AsDfGh");
    auto publisher = std::make_unique<TvPublisher>(world.tvBus, QStringList{going, kConnect, QString::number(world.connectPort + 7), QStringLiteral("v=1")});
    const qint64 publishedAt = probe.now();
    const qint64 established = publisher->established();
    QVERIFY2(established >= 0, publisher->output().constData());
    const QString tvBrowser = browsed.first().path;
    const auto heardOf = [&](const QString &member) {
        for (const AvahiProbe::Heard &h : probe.from(tvBrowser, member))
            if (h.args.value(2).toString() == going)
                return h.at;
        return qint64(-1);
    };
    QTRY_VERIFY_WITH_TIMEOUT(heardOf(QStringLiteral("ItemNew")) >= 0, 5000);
    const qint64 withdrawnAt = probe.now();
    publisher->withdraw();
    QTRY_VERIFY_WITH_TIMEOUT(heardOf(QStringLiteral("ItemRemove")) >= 0, 5000);
    qInfo("habit: a service published later: Established after %lld ms, ItemNew %lld ms after the publisher started; "
          "ItemRemove %lld ms after it ended",
          established, heardOf(QStringLiteral("ItemNew")) - publishedAt, heardOf(QStringLiteral("ItemRemove")) - withdrawnAt);
    for (const Browsed &b : std::as_const(browsed))
        probe.free(b.path, QStringLiteral("org.freedesktop.Avahi.ServiceBrowser"));
}

// The TV on Android TV 14 with wireless debugging on is found once with its
// connect port, its pairing port and its name (the remote's and Cast's),
// though the daemon hears it on two interfaces and the home also announces
// 67 services nobody can resolve and a hundred of adb's services from
// another host.
void RealAvahiTest::aScanHearsTheTvPastWhatCannotBeResolved()
{
    QList<QList<Announcement>> progress;
    QElapsedTimer clock;
    clock.start();
    const auto heard = await(NetworkBrowser::browse([&](const QList<Announcement> &now) { progress.append(now); }));
    const qint64 took = clock.elapsed();
    QVERIFY(heard);
    qInfo("scan: %lld ms, %d services, %d progress reports", took, int(heard->size()), int(progress.size()));

    const Announcement *connect = find(*heard, kConnect, kTvName);
    QVERIFY(connect);
    QCOMPARE(*connect, (Announcement{kConnect, kTvName, world.tvAddress, world.connectPort, {QStringLiteral("v=1")}}));
    const Announcement *cast = find(*heard, QStringLiteral("_googlecast._tcp"), QStringLiteral("Google-TV-7c1e"));
    QVERIFY(cast);
    QCOMPARE(cast->address, world.tvAddress);
    QVERIFY(cast->txt.contains(QStringLiteral("fn=客厅电视")));
    const QString remote = QStringLiteral("_androidtvremote2._tcp");
    const Announcement *named = find(*heard, remote, QStringLiteral("客厅电视"));
    QVERIFY(named);
    QCOMPARE(named->address, world.tvAddress);
    QCOMPARE(named->port, quint16(6466));
    // The pairing screen's port.
    const QString pairing = QStringLiteral("_adb-tls-pairing._tcp");
    const Announcement *pair = find(*heard, pairing, kTvName);
    QVERIFY(pair);
    QCOMPARE(pair->port, world.pairingPort);
    QCOMPARE(pair->address, world.tvAddress);
    // Heard on both interfaces, offered once.
    for (const auto &[type, name] : {std::pair{kConnect, kTvName}, std::pair{pairing, kTvName},
                                     std::pair{remote, QStringLiteral("客厅电视")},
                                     std::pair{QStringLiteral("_googlecast._tcp"), QStringLiteral("Google-TV-7c1e")}})
        QVERIFY2(times(*heard, type, name) == 1, qPrintable(name));
    for (const auto &[type, name] : std::as_const(world.unresolvable))
        QVERIFY2(!find(*heard, type, name), qPrintable(name));

    const QStringList rows = rowsOf(*heard, world.tvAddress);
    QVERIFY2(!rows.isEmpty(), "the flood hid the TV");
    QCOMPARE(rows, theTv());

    // Shown while the scan still ran, and not held up by what cannot be resolved.
    QVERIFY(std::any_of(progress.cbegin(), progress.cend(), [&](const QList<Announcement> &now) {
        return find(now, kConnect, kTvName) != nullptr;
    }));
    QVERIFY2(took < kUnderAvahisResolveTimeoutMs, qPrintable(QString::number(took)));
    QVERIFY2(took <= NetworkBrowser::scanLimit().count(), qPrintable(QString::number(took)));

    // The debugging port answers a knock; the pairing port has nobody behind it.
    QVERIFY(await(NetworkBrowser::answers(world.tvAddress, world.connectPort, 1000ms)));
    QVERIFY(!await(NetworkBrowser::answers(world.tvAddress, world.pairingPort, 1000ms)));
}

void RealAvahiTest::aStopEndsTheScanAtOnce()
{
    auto stop = std::make_shared<StopSwitch>();
    QTimer::singleShot(150, [stop] { stop->stop(); });
    QElapsedTimer clock;
    clock.start();
    const auto heard = await(NetworkBrowser::browse({}, stop));
    qInfo("scan stopped after 150 ms: ended after %lld ms", clock.elapsed());
    QVERIFY(heard);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
}

// Wireless debugging turned on after the watch started is heard within
// moments; turned off, withdrawn; turned on again, heard on its new port.
void RealAvahiTest::aWatchHearsATvTurningDebuggingOnAndOff()
{
    NetworkBrowser::ServiceWatch watch(kConnect);
    QSignalSpy resolved(&watch, &NetworkBrowser::ServiceWatch::resolved);
    QSignalSpy withdrawn(&watch, &NetworkBrowser::ServiceWatch::withdrawn);
    QVERIFY(await(watch.start()));
    QVERIFY(watch.listening());
    QTRY_VERIFY_WITH_TIMEOUT(find(watch.current(), kConnect, kTvName), 3000);
    QCOMPARE(find(watch.current(), kConnect, kTvName)->port, world.connectPort);

    const QString later = QStringLiteral("adb-LATER0002-ZxCvBn");
    const auto heardOn = [&](quint16 port) {
        for (const QList<QVariant> &args : std::as_const(resolved)) {
            const auto a = args.first().value<Announcement>();
            if (a.name == later && a.port == port && a.address == world.tvAddress)
                return true;
        }
        return false;
    };
    const quint16 firstPort = world.connectPort + 3, secondPort = world.connectPort + 5;
    QElapsedTimer clock;
    clock.start();
    auto on = std::make_unique<TvPublisher>(world.tvBus, QStringList{later, kConnect, QString::number(firstPort), QStringLiteral("v=1")});
    QTRY_VERIFY_WITH_TIMEOUT(heardOn(firstPort), 2500);
    qInfo("watch: a service published later was resolved %lld ms after its publisher started", clock.elapsed());
    QVERIFY(find(watch.current(), kConnect, later));

    clock.restart();
    on->withdraw();
    QTRY_VERIFY_WITH_TIMEOUT(withdrawn.contains(QVariantList{later}), 5000);
    qInfo("watch: withdrawn %lld ms after its publisher ended", clock.elapsed());
    QVERIFY(!find(watch.current(), kConnect, later));
    QVERIFY(find(watch.current(), kConnect, kTvName));

    clock.restart();
    on = std::make_unique<TvPublisher>(world.tvBus, QStringList{later, kConnect, QString::number(secondPort), QStringLiteral("v=1")});
    QTRY_VERIFY_WITH_TIMEOUT(heardOn(secondPort), 2500);
    qInfo("watch: published again on a new port, resolved after %lld ms", clock.elapsed());
    QCOMPARE(find(watch.current(), kConnect, later)->port, secondPort);
    for (const auto &[type, name] : std::as_const(world.unresolvable))
        QVERIFY2(!find(watch.current(), type, name), qPrintable(name));

    // Off again, and gone from the pc's daemon before the next scan.
    on->withdraw();
    QTRY_VERIFY_WITH_TIMEOUT(!find(watch.current(), kConnect, later), 5000);
}

// The pc's bus and avahi-daemon restarted (an update, a crash): the app's
// connection to the old bus is dead. The scans after it make a new one and
// find the TV again, within the limit.
void RealAvahiTest::aScanFindsTheTvAgainAfterTheBusRestarts()
{
    const auto before = await(NetworkBrowser::browse());
    QVERIFY(before);
    QCOMPARE(rowsOf(*before, world.tvAddress), theTv());

    QElapsedTimer clock;
    clock.start();
    QFile request(world.restartRequest);
    QVERIFY(request.open(QIODevice::WriteOnly));
    request.close();
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(world.restartRequest), 20000);
    qInfo("restart: the pc's bus and avahi-daemon were back after %lld ms", clock.elapsed());

    for (int round = 0; round < 2; ++round) {
        clock.restart();
        const auto again = await(NetworkBrowser::browse());
        const qint64 took = clock.elapsed();
        qInfo("restart: scan %d after it took %lld ms", round + 1, took);
        QVERIFY2(again, qPrintable(QString("round %1").arg(round)));
        QVERIFY2(took <= NetworkBrowser::scanLimit().count(), qPrintable(QString::number(took)));
        QCOMPARE(rowsOf(*again, world.tvAddress), theTv());
        QCOMPARE(times(*again, kConnect, kTvName), 1);
    }
}

namespace {

// The TV's debugging port for RealAvahiTest.sh: accepts and closes.
int listen(QCoreApplication &app, quint16 port)
{
    QTcpServer server;
    if (!server.listen(QHostAddress::AnyIPv4, port)) {
        fprintf(stderr, "cannot listen on %u: %s\n", port, qPrintable(server.errorString()));
        return 1;
    }
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            socket->disconnectFromHost();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    printf("listening\n");
    fflush(stdout);
    return app.exec();
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--listen") == 0)
        return listen(app, quint16(QByteArray(argv[2]).toUInt()));
    RealAvahiTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_real_avahi.moc"
