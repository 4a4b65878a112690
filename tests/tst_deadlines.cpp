// Every request has a deadline in all, not only for silence: a server that
// trickles one byte at a time is cut off when the deadline passes.
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include "agent/AgentService.h"
#include "update/UpdateCheck.h"
#include "quiz/AiClient.h"
#include "support/TestSupport.h"

using namespace TestSupport;

namespace {

// Answers every request with a status line and headers at once, then one byte
// of the body every 50 ms, for ever.
class TricklingServer : public QObject {
public:
    TricklingServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    if (!socket->property("answered").toBool() && socket->readAll().contains("\r\n\r\n")) {
                        socket->setProperty("answered", true);
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n{");
                        auto *drip = new QTimer(socket);
                        QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write(" "); });
                        drip->start(50);
                    }
                });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

private:
    QTcpServer server_;
};

// Runs `operation` and returns how long it took.
template <typename Task>
qint64 timed(Task &&operation)
{
    QElapsedTimer clock;
    clock.start();
    await(std::forward<Task>(operation));
    return clock.elapsed();
}

constexpr int kDeadlineMs = 600;

}

class DeadlinesTest : public QObject {
    Q_OBJECT
private slots:
    void everyRequestEndsAtItsDeadline();
};

void DeadlinesTest::everyRequestEndsAtItsDeadline()
{
    IsolatedApp app;
    QTemporaryDir temp;
    app.env.set("TMPDIR", temp.path().toUtf8());
    TricklingServer server;
    HelperModel model;
    settle(model);
    app.env.set("BR_AI_BASE", (server.base() + "/v1").toUtf8());
    app.env.set("BR_WEB_BASE", server.base().toUtf8());
    ScopedKnob checkLimit(UpdateCheck::limitMs(), kDeadlineMs);
    ScopedKnob aiLimits(AI::limits(), AI::Limits{kDeadlineMs, kDeadlineMs});
    ScopedKnob agentDeadline(AgentService::timeoutMs(), kDeadlineMs);
    ScopedKnob downloadLimit(UpdateInstaller::downloadLimitMs(), kDeadlineMs);
    model.set(&ModelState::apiKey, QString("sk-test"));

    // Each ends soon after its deadline, with the time-out named.
    const qint64 chat = timed(model.ai().generate());
    QCOMPARE(model.state().errorText, std::optional<QString>("请求超时"));
    const qint64 billing = timed(model.ai().refreshBalance());
    QCOMPARE(model.state().balanceError, std::optional<QString>("查不到额度"));
    // The agent service alone (no key: the parent's AI is not asked); the
    // planner here answers once its deadline has passed.
    model.set(&ModelState::apiKey, QString());
    const qint64 agent = timed(model.agent().send(QStringLiteral("电视现在什么情况")));
    model.set(&ModelState::apiKey, QString("sk-test"));
    QVERIFY(model.state().agentMessages.size() >= 2);
    QCOMPARE(model.state().agentMessages.at(1).text, QString("（离线理解）我查一下。"));

    const QString bundle = app.config.filePath("Quorrel.app");
    QDir().mkpath(bundle + "/resources");
    model.update().setHost({{[bundle] { return bundle; }, [] { return qint64(1); }}, [] {}});
    model.set(&ModelState::errorText, std::nullopt);
    model.set(&ModelState::update, UpdateInfo{QUuid::createUuid(), "9.0.0", server.base() + "/package.zip", "", false});
    const qint64 download = timed(model.update().perform());
    QCOMPARE(model.state().errorText, std::optional<QString>("更新失败：请求超时\n可以到官网手动下载新版覆盖。"));
    QVERIFY(!model.state().updating);

    const qint64 check = timed(model.update().check(true));
    QCOMPARE(model.state().toast, std::optional<QString>("检查更新失败：请求超时"));
    checkLimit.restore();

    for (const qint64 took : {chat, billing, agent, download, check})
        QVERIFY2(took >= kDeadlineMs - 50 && took < kDeadlineMs + 1500, qPrintable(QString::number(took)));

    // A download larger than allowed is stopped too.
    downloadLimit.restore();
    {
        ScopedKnob downloadMaxBytes(UpdateInstaller::downloadMaxBytes(), 10);
        await(model.update().perform());
        QCOMPARE(model.state().errorText, std::optional<QString>("更新失败：回复太大，已中止\n可以到官网手动下载新版覆盖。"));
    }

    // The parent stops a download: nothing is said to have failed, nothing stays.
    model.set(&ModelState::errorText, std::nullopt);
    auto updating = model.update().perform();
    QTRY_VERIFY(model.state().updating);
    QTest::qWait(200);
    model.update().cancel();
    await(std::move(updating));
    QVERIFY(!model.state().updating && model.state().updateProgress.isEmpty());
    QVERIFY(!model.state().errorText);
    QCOMPARE(model.state().logs.last().text, QString("已取消下载新版"));
    QVERIFY(QDir(QDir::tempPath()).entryList({"quorrel-update-*"}, QDir::Dirs).isEmpty());
}

QTEST_GUILESS_MAIN(DeadlinesTest)
#include "tst_deadlines.moc"
