// Fault soak: a seeded random run of every operation the window and the agent
// can start, many overlapping, while the simulated TV and the services
// misbehave. Short by default (part of the test command); the long run:
//   QRL_SOAK_OPS=20000 QRL_SOAK_STRICT=1 build/bin/tst_soak
// A failing run prints its seed; replay it with QRL_SOAK_SEED=<seed>.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "agent/AgentService.h"
#include "quiz/AiClient.h"
#include "support/AdbHarness.h"
#include "support/FakeHttpService.h"

using namespace TestSupport;
using namespace TvSim;
using Reply = FakeHttpService::Reply;

namespace {

struct Tracker {
    int running = 0;
    QStringList overdue;
    double worstStallMs = 0;
    QMap<qint64, QString> slowest; // duration → operation
};

QCoro::Task<> tracked(std::function<QCoro::Task<>()> op, Tracker *tracker, QString name, int limitMs)
{
    ++tracker->running;
    QElapsedTimer clock;
    clock.start();
    co_await op();
    tracker->slowest.insert(clock.elapsed(), name);
    if (tracker->slowest.size() > 5)
        tracker->slowest.erase(tracker->slowest.begin());
    if (clock.elapsed() > limitMs + 1000)
        tracker->overdue << QStringLiteral("%1 took %2 ms").arg(name).arg(clock.elapsed());
    --tracker->running;
}

QByteArray chat(const QString &content)
{
    return QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", content}}}}}}})
        .toJson(QJsonDocument::Compact);
}

}

class SoakTest : public QObject {
    Q_OBJECT
private slots:
    void randomOperationsUnderFaults();
};

void SoakTest::randomOperationsUnderFaults()
{
    const quint32 seed = qEnvironmentVariableIsSet("QRL_SOAK_SEED") ? quint32(qEnvironmentVariableIntValue("QRL_SOAK_SEED"))
                                                                     : QRandomGenerator::global()->generate();
    const int steps = qEnvironmentVariableIsSet("QRL_SOAK_OPS") ? qEnvironmentVariableIntValue("QRL_SOAK_OPS") : 400;
    qInfo("soak seed %u, %d operations", seed, steps);
    QRandomGenerator random(seed);

    TvWorld w;
    FakeHttpService service;
    w.app.env.set("BR_WEB_BASE", service.base().toUtf8());
    w.app.env.set("BR_AI_BASE", (service.base() + "/v1").toUtf8());
    AI::limits().chatMs = 2000;
    AgentService::timeoutMs() = 2000;
    service.on("/v1/dashboard/billing/subscription", {200, R"({"hard_limit_usd":5})"});
    service.on("/v1/dashboard/billing/usage", {200, R"({"total_usage":100})"});
    HelperModel model;
    w.connect(model);
    model.set(&ModelState::apiKey, QString("sk-soak"));

    QTemporaryDir local;
    QList<QUrl> songs;
    for (int i = 0; i < 3; ++i) {
        writeFile(local.filePath(QString("歌 %1.mp3").arg(i)), QByteArray(20000 + i, char('a' + i)));
        songs << QUrl::fromLocalFile(local.filePath(QString("歌 %1.mp3").arg(i)));
    }

    // Every operation a click, a link or the agent can start, with its time limit (ms).
    struct Op {
        const char *name;
        int limitMs;
        std::function<QCoro::Task<>()> run;
    };
    HelperModel *m = &model;
    const QList<Op> ops{
        {"connect", 31000, [m] { return m->connect(); }},
        {"refreshDevice", 13000, [m] { return m->refreshDevice(false); }},
        {"refreshAllStates", 9 * 26000, [m] { return m->refreshAllStates(); }},
        {"installAll", 241000 + 26000 * 2 + 6 * 31000, [m] { return m->installAll(); }},
        {"uninstall", 61000 + 26000, [m] { return m->uninstall(); }},
        {"launchApp", 26000, [m] { return m->launchApp(); }},
        {"enableAdBlock", 6 * 26000, [m] { return m->enableAdBlock(); }},
        {"disableAdBlock", 6 * 26000, [m] { return m->disableAdBlock(); }},
        {"enableScreensaver", 6 * 26000, [m] { return m->enableScreensaver(); }},
        {"disableScreensaver", 4 * 26000, [m] { return m->disableScreensaver(); }},
        {"installTicara", 181000 + 3 * 26000, [m] { return m->installTicara(); }},
        {"startClockOverlay", 4 * 26000 + 1500, [m] { return m->startClockOverlay(); }},
        {"stopClockOverlay", 26000, [m] { return m->stopClockOverlay(); }},
        {"setTicaraDream", 5 * 26000, [m] { return m->setTicaraDream(); }},
        {"pushMusic", 3 * 181000 + 4 * 26000, [m, songs] { return m->pushMusic(songs); }},
        {"playMusic", 26000, [m] { return m->playMusic(); }},
        {"stopMusic", 26000, [m] { return m->stopMusic(); }},
        {"clearMusic", 3 * 26000, [m] { return m->clearMusic(); }},
        {"generate", 2000 + 2 * 20000, [m] { return m->generate(); }},
        {"pushConfig", 26000 + 41000 + 26000, [m] { return m->pushConfig(); }},
        {"clearRemoteConfig", 41000, [m] { return m->clearRemoteConfig(); }},
        {"refreshBalance", 2 * 20000, [m] { return m->refreshBalance(); }},
        {"agentSend", 2000 + 400000, [m] { return m->agentSend(QStringLiteral("把电视广告去掉")); }},
        {"checkForUpdates", 61000, [m] { return m->checkForUpdates(true); }},
        {"link", 400000, [m] { return m->handleDeepLink(QUrl(QStringLiteral("quorrel://install?app=music"))); }},
    };

    Tracker tracker;
    QElapsedTimer gap;
    QTimer meter;
    meter.setTimerType(Qt::PreciseTimer);
    meter.setInterval(5);
    gap.start();
    QObject::connect(&meter, &QTimer::timeout, [&] {
        tracker.worstStallMs = std::max(tracker.worstStallMs, gap.nsecsElapsed() / 1e6 - 5);
        gap.restart();
    });
    meter.start();

    for (int step = 0; step < steps; ++step) {
        Faults &f = w.tv.state().faults;
        switch (random.bounded(12)) { // one fault change in three steps or so
        case 0: w.tv.setOnline(!w.tv.device().online()); break;
        case 1: f.installOutcome = random.bounded(2) ? std::optional<QString>("Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]") : std::nullopt; break;
        case 2: f.failPushPath = random.bounded(2) ? HelperModel::musicDir() + "/歌 1.mp3" : QString(); break;
        case 3:
            f.stallPattern = "settings get";
            f.stallSeconds = random.bounded(2) ? 0.3 : 0;
            break;
        case 4:
            service.on("/v1/chat/completions", random.bounded(2) ? Reply{200, chat(R"({"target":6,"questions":[{"q":"1+1","options":["1","2","3","4"],"answer":1}]})")}
                                                                 : Reply{200, "garbage"});
            break;
        case 5:
            service.on("/quorrel/api/agent.php", random.bounded(2) ? Reply{200, R"({"ok":true,"action":{"name":"get_status"}})"}
                                                                   : Reply{502, "<html>"});
            break;
        case 6:
            if (random.bounded(4) == 0)
                w.adb.run({"kill-server"}); // the next adb call starts a fresh server, which has to connect again
            break;
        default: break;
        }
        const Op &op = ops.at(int(random.bounded(quint32(ops.size()))));
        auto task = tracked(op.run, &tracker, QString::fromLatin1(op.name), op.limitMs);
        if (random.bounded(3) == 0)
            await(std::move(task)); // otherwise it runs on, overlapping the next ones
        QVERIFY2(model.state().logs.size() <= 500, qPrintable(QString("seed %1").arg(seed)));
        if (step % 20 == 19)
            QTRY_VERIFY_WITH_TIMEOUT(tracker.running < 6, 120000); // let the backlog drain now and then
    }
    QTRY_VERIFY_WITH_TIMEOUT(tracker.running == 0, 600000);
    QVERIFY2(tracker.overdue.isEmpty(), qPrintable(QString("seed %1: ").arg(seed) + tracker.overdue.join("; ")));

    const ModelState &s = model.state();
    const bool allIdle = !s.installing && !s.adBusy && !s.screensaverBusy && !s.ticaraBusy && !s.musicBusy && !s.generating
        && !s.pushing && !s.updating && !s.agentBusy && !s.scanning && s.busyMessage.isEmpty() && s.agentActionHint.isEmpty();
    QVERIFY2(allIdle, qPrintable(QString("seed %1: a busy flag stayed set").arg(seed)));

    // With the faults gone, what the app shows is what the TV holds.
    w.tv.state().faults = Faults{};
    w.tv.setOnline(true);
    w.adb.run({"disconnect", w.tv.serial()}); // adb brings a returned device back at once only this way
    await(model.connect());
    QTRY_VERIFY_WITH_TIMEOUT((await(model.refreshDevice(true)), model.state().deviceSerial.has_value()), 30000);
    await(model.refreshAllStates());
    const TvState &tv = w.tv.state();
    QVERIFY2(model.state().deviceSerial, qPrintable(QString("seed %1: the TV did not come back").arg(seed)));
    QCOMPARE(model.state().dnsMode, tv.global.value("private_dns_mode", "null").isEmpty() ? QString("未知")
                                                                                       : tv.global.value("private_dns_mode", "null"));
    QCOMPARE(model.state().installedVersion,
             tv.packages.contains("com.tv.brevant") ? tv.packages.value("com.tv.brevant").versionName : QString("未安装"));
    QCOMPARE(model.state().clockOverlayRunning,
             tv.runningServices.contains("com.ticara.screensaver/com.ticara.screensaver.OverlayClockService"));
    qInfo("soak seed %u: worst UI-thread stall %.1f ms", seed, tracker.worstStallMs);
    for (auto it = tracker.slowest.cbegin(); it != tracker.slowest.cend(); ++it)
        qInfo("slow operation: %s %lld ms", qPrintable(it.value()), it.key());
    if (qEnvironmentVariableIsSet("QRL_SOAK_STRICT"))
        QVERIFY2(tracker.worstStallMs <= 16, qPrintable(QString("seed %1: UI thread stalled %2 ms").arg(seed).arg(tracker.worstStallMs)));
}

QTEST_GUILESS_MAIN(SoakTest)
#include "tst_soak.moc"
