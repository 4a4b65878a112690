// The order queue on its own: bodies that only wait and record, so what is
// checked is the order they ran in, what overlapped, and who ran at all.
#include <QCoroTimer>
#include <QTest>
#include <chrono>
#include <memory>

#include "models/tv/TvOrderQueue.h"
#include "support/TestSupport.h"

using namespace TestSupport;

namespace {

// What the bodies did, in the order they did it: "+name" when one started,
// "-name" when it ended.
struct Record {
    QStringList events;
    int running = 0;
    int mostAtOnce = 0;
};

QCoro::Task<Outcome> work(std::shared_ptr<Record> record, QString name, int ms)
{
    record->events << "+" + name;
    record->mostAtOnce = std::max(record->mostAtOnce, ++record->running);
    co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
    --record->running;
    record->events << "-" + name;
    co_return Outcome::success(name);
}

TvOrderQueue::Body body(std::shared_ptr<Record> record, QString name, int ms = 30)
{
    return [record, name, ms] { return work(record, name, ms); };
}

QCoro::Task<> collect(QCoro::Task<Outcome> order, std::shared_ptr<QStringList> outcomes)
{
    const Outcome done = co_await std::move(order);
    *outcomes << (done.cancelled ? "cancelled" : done.message);
}

// Waits in the event loop until every order handed in has ended.
void waitFor(const std::shared_ptr<QStringList> &outcomes, qsizetype count)
{
    QTRY_COMPARE_WITH_TIMEOUT(outcomes->size(), count, 5000);
}

}

class OrderQueueTest : public QObject {
    Q_OBJECT
private slots:
    void oneAtATimeInTheOrderTheyCame();
    void theSameOrderIsNotQueuedTwice();
    void theLastWordWins_data();
    void theLastWordWins();
    void anotherTvDoesNotWait();
    void ordersLeftWaitingEndWhenTheQueueGoes();
};

void OrderQueueTest::oneAtATimeInTheOrderTheyCame()
{
    TvOrderQueue queue;
    auto record = std::make_shared<Record>();
    auto outcomes = std::make_shared<QStringList>();
    for (const QString name : {"a", "b", "c"})
        collect(queue.run({"tv", name, "doing " + name}, body(record, name)), outcomes);
    QCOMPARE(queue.running("tv")->key, QString("a"));
    QCOMPARE(queue.waiting(), 2);
    waitFor(outcomes, 3);
    QCOMPARE(record->events, QStringList({"+a", "-a", "+b", "-b", "+c", "-c"}));
    QCOMPARE(record->mostAtOnce, 1);
    QCOMPARE(*outcomes, QStringList({"a", "b", "c"}));
    QVERIFY(!queue.busy("tv"));
    QCOMPARE(queue.waiting(), 0);
}

void OrderQueueTest::theSameOrderIsNotQueuedTwice()
{
    // Asked again while it runs, and while it waits: it runs once, and each
    // asker gets its outcome.
    TvOrderQueue queue;
    auto record = std::make_shared<Record>();
    auto outcomes = std::make_shared<QStringList>();
    const QStringList storm{"ads", "ads", "clock", "ads", "clock", "music", "clock", "ads"};
    for (const QString &name : storm)
        collect(queue.run({"tv", name, name}, body(record, name)), outcomes);
    QCOMPARE(queue.waiting(), 2); // clock and music behind ads
    waitFor(outcomes, storm.size());
    QCOMPARE(record->events, QStringList({"+ads", "-ads", "+clock", "-clock", "+music", "-music"}));
    QCOMPARE(outcomes->count("ads"), 4);
    QCOMPARE(outcomes->count("clock"), 3);

    // Once it has ended, the same order runs again.
    collect(queue.run({"tv", "ads", "ads"}, body(record, "ads")), outcomes);
    waitFor(outcomes, storm.size() + 1);
    QCOMPARE(record->events.count("+ads"), 2);
}

// Orders as "key:thing"; the first runs while the others arrive. An order
// joins an equal one only when that one is the last about its thing.
void OrderQueueTest::theLastWordWins_data()
{
    QTest::addColumn<QStringList>("orders");
    QTest::addColumn<QStringList>("ran");
    QTest::newRow("on, off, on ends on") << QStringList{"on:ads", "off:ads", "on:ads"} << QStringList{"on", "off", "on"};
    QTest::newRow("play, stop, play ends playing")
        << QStringList{"play:music", "stop:music", "play:music"} << QStringList{"play", "stop", "play"};
    QTest::newRow("asked again at once joins") << QStringList{"on:ads", "on:ads"} << QStringList{"on"};
    QTest::newRow("on, off, off joins the off") << QStringList{"on:ads", "off:ads", "off:ads"} << QStringList{"on", "off"};
    QTest::newRow("another thing between does not count")
        << QStringList{"on:ads", "play:music", "on:ads"} << QStringList{"on", "play"};
    QTest::newRow("on, off, on, off, on") << QStringList{"on:ads", "off:ads", "on:ads", "off:ads", "on:ads"}
                                          << QStringList{"on", "off", "on", "off", "on"};
}

void OrderQueueTest::theLastWordWins()
{
    QFETCH(QStringList, orders);
    QFETCH(QStringList, ran);
    TvOrderQueue queue;
    auto record = std::make_shared<Record>();
    auto outcomes = std::make_shared<QStringList>();
    for (const QString &order : orders) {
        const QString key = order.section(':', 0, 0);
        collect(queue.run({"tv", key, key, {order.section(':', 1)}}, body(record, key)), outcomes);
    }
    waitFor(outcomes, orders.size());
    QStringList started;
    for (const QString &event : record->events)
        if (event.startsWith('+'))
            started << event.mid(1);
    QCOMPARE(started, ran);
    // Every order has its own outcome, of what it asked for.
    QStringList asked;
    for (const QString &order : orders)
        asked << order.section(':', 0, 0);
    QStringList sorted = *outcomes, wanted = asked;
    sorted.sort();
    wanted.sort();
    QCOMPARE(sorted, wanted);
}

void OrderQueueTest::anotherTvDoesNotWait()
{
    TvOrderQueue queue;
    auto record = std::make_shared<Record>();
    auto outcomes = std::make_shared<QStringList>();
    collect(queue.run({"living room", "ads", ""}, body(record, "living", 200)), outcomes);
    collect(queue.run({"bedroom", "ads", ""}, body(record, "bedroom", 10)), outcomes);
    waitFor(outcomes, 2);
    QCOMPARE(*outcomes, QStringList({"bedroom", "living"}));
    QCOMPARE(record->mostAtOnce, 2);
}

void OrderQueueTest::ordersLeftWaitingEndWhenTheQueueGoes()
{
    auto record = std::make_shared<Record>();
    auto outcomes = std::make_shared<QStringList>();
    {
        TvOrderQueue queue;
        collect(queue.run({"tv", "a", ""}, body(record, "a", 50)), outcomes);
        collect(queue.run({"tv", "b", ""}, body(record, "b")), outcomes);
        collect(queue.run({"tv", "b", ""}, body(record, "b")), outcomes);
    }
    // The running one ends by itself; the waiting one, and the one that
    // joined it, end without running.
    waitFor(outcomes, 3);
    QCOMPARE(outcomes->count("cancelled"), 2);
    QCOMPARE(outcomes->count("a"), 1);
    QCOMPARE(record->events, QStringList({"+a", "-a"}));
}

QTEST_GUILESS_MAIN(OrderQueueTest)
#include "tst_order_queue.moc"
