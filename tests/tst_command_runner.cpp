#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <csignal>

#include "support/TestSupport.h"
#include "tvlink/CommandRunner.h"

using TestSupport::await;

namespace {

// A shell that waits on a background grandchild, which would hold the pipes;
// the grandchild's pid goes to `pidFile`.
QString shellWaitingOnGrandchild(const QString &pidFile)
{
    return QString("sleep 100 & echo $! > '%1'; wait").arg(pidFile);
}

pid_t pidIn(const QString &pidFile)
{
    QFile file(pidFile);
    return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
}

}

class CommandRunnerTest : public QObject {
    Q_OBJECT
private slots:
    void runsChildren_data();
    void runsChildren();
    void missingExecutableReturnsAtOnce();
    void timeLimitEndsGrandchildrenToo();
    void largeOutputOnBothStreams();
    void outputDoesNotPutTheTimeLimitOff();
    void childrenNeverSearchTheFolderTheAppStartedIn();
    void stopEndsTheChildAndItsGroup();
    void stopBeforeTheChildStarts();
    void aChildThatFinishedKeepsItsResult();
};

void CommandRunnerTest::runsChildren_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<double>("timeout");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("minMs");
    QTest::addColumn<int>("maxMs");

    QTest::newRow("split streams") << "printf a; printf b >&2" << 60.0 << "a" << "b" << 0 << 0 << 1000;
    QTest::newRow("exit 3") << "exit 3" << 60.0 << "" << "" << 3 << 0 << 1000;
    QTest::newRow("time limit") << "echo early; exec sleep 100" << 1.0 << "early\n" << "" << 15 << 1000 << 1600;
    QTest::newRow("ignores SIGTERM") << "trap '' TERM; sleep 100" << 1.0 << "" << "" << 9 << 1350 << 2000;
    QTest::newRow("timeout 0") << "exec sleep 100" << 0.0 << "" << "" << 15 << 0 << 500;
    QTest::newRow("invalid UTF-8 empties its stream only") << "printf 'ok\\377'; printf '好' >&2" << 60.0 << ""
                                                         << "好" << 0 << 0 << 1000;
    QTest::newRow("UTF-8 kept") << "printf '电视'" << 60.0 << "电视" << "" << 0 << 0 << 1000;
}

void CommandRunnerTest::runsChildren()
{
    QFETCH(QString, script);
    QFETCH(double, timeout);
    QElapsedTimer clock;
    clock.start();
    const CmdResult r = await(CommandRunner::exec("/bin/sh", {"-c", script}, timeout));
    const qint64 ms = clock.elapsed();

    QTEST(r.out, "out");
    QTEST(r.err, "err");
    QTEST(int(r.code), "code");
    QCOMPARE(r.ok(), r.code == 0);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);
    QVERIFY2(ms >= minMs && ms <= maxMs, qPrintable(QString("took %1 ms").arg(ms)));
    if (QByteArray(QTest::currentDataTag()) == "split streams")
        QCOMPARE(r.text(), QString("ab"));
}

void CommandRunnerTest::missingExecutableReturnsAtOnce()
{
    QElapsedTimer clock;
    clock.start();
    const CmdResult r = await(CommandRunner::exec("/nonexistent/tool", {"x"}, 60));
    QVERIFY2(clock.elapsed() < 50, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(r.code, -1);
    QVERIFY(r.out.isEmpty());
    QVERIFY(r.err.startsWith("无法运行 /nonexistent/tool："));
}

void CommandRunnerTest::timeLimitEndsGrandchildrenToo()
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("pid");
    const QString script = shellWaitingOnGrandchild(pidFile);
    QElapsedTimer clock;
    clock.start();
    const CmdResult r = await(CommandRunner::exec("/bin/sh", {"-c", script}, 1));
    QVERIFY(clock.elapsed() < 1600);
    QCOMPARE(r.code, 15);

    const pid_t grandchild = pidIn(pidFile);
    QVERIFY(grandchild > 0);
    QTRY_VERIFY_WITH_TIMEOUT(::kill(grandchild, 0) != 0, 2000);
}

// A child that keeps printing still ends at its time limit, counted from its start.
void CommandRunnerTest::outputDoesNotPutTheTimeLimitOff()
{
    QElapsedTimer clock;
    clock.start();
    const CmdResult r = await(CommandRunner::exec("/bin/sh", {"-c", "while :; do echo tick; sleep 0.1; done"}, 1));
    QVERIFY2(clock.elapsed() < 1600, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(r.timedOut);
    QVERIFY(r.out.startsWith("tick\n"));
}

// PATH's empty and relative entries mean the current folder: a child (a shell
// script such as xdg-mime) would run a tool of the same name from there.
void CommandRunnerTest::childrenNeverSearchTheFolderTheAppStartedIn()
{
    TestSupport::ScopedEnv path("PATH", ":.:bin:/usr/bin:/bin");
    const CmdResult r = await(CommandRunner::exec("/bin/sh", {"-c", "printf %s \"$PATH\""}, 10));
    QCOMPARE(r.out, QString("/usr/bin:/bin"));
}

void CommandRunnerTest::largeOutputOnBothStreams()
{
    const QString script = "head -c 8000000 /dev/zero | tr '\\0' a; head -c 8000000 /dev/zero | tr '\\0' b >&2";
    QElapsedTimer clock;
    clock.start();
    const CmdResult r = await(CommandRunner::exec("/bin/sh", {"-c", script}, 20));
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.size(), 8000000);
    QCOMPARE(r.err.size(), 8000000);
    QVERIFY(r.out.count('a') == 8000000 && r.err.count('b') == 8000000);
}

void CommandRunnerTest::stopEndsTheChildAndItsGroup()
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("pid");
    const QString script = shellWaitingOnGrandchild(pidFile);
    auto stop = std::make_shared<StopSwitch>();
    QTimer::singleShot(300, [stop] { stop->stop(); });
    QElapsedTimer clock;
    clock.start();
    const CmdResult r = await(CommandRunner::exec("/bin/sh", {"-c", script}, 60, stop));
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(r.stopped);
    QVERIFY(!r.timedOut);
    QVERIFY(!r.ok());

    const pid_t grandchild = pidIn(pidFile);
    QVERIFY(grandchild > 0);
    QTRY_VERIFY_WITH_TIMEOUT(::kill(grandchild, 0) != 0, 2000);
}

void CommandRunnerTest::stopBeforeTheChildStarts()
{
    auto stop = std::make_shared<StopSwitch>();
    stop->stop();
    QElapsedTimer clock;
    clock.start();
    const CmdResult r = await(CommandRunner::exec("/bin/sleep", {"30"}, 60, stop));
    QVERIFY(clock.elapsed() < 2000);
    QVERIFY(r.stopped);
}

void CommandRunnerTest::aChildThatFinishedKeepsItsResult()
{
    auto stop = std::make_shared<StopSwitch>();
    const CmdResult r = await(CommandRunner::exec("/bin/echo", {"connected to 10.0.0.7:5555"}, 60, stop));
    stop->stop();
    QCOMPARE(r.code, 0);
    QVERIFY(!r.stopped);
    QCOMPARE(r.text(), QString("connected to 10.0.0.7:5555"));
}

QTEST_GUILESS_MAIN(CommandRunnerTest)
#include "tst_command_runner.moc"
