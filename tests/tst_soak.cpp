// Fault soak: a seeded random run of every operation the window and the agent
// can start, many overlapping, while the simulated TV and the services
// misbehave. Short by default (part of the test command); the long run:
//   QRL_SOAK_OPS=3000 build/bin/tst_soak
// A failing run prints its seed; replay it with QRL_SOAK_SEED=<seed>.
// By default the UI thread may be away from its event loop at most 100 ms at
// a time (what a loaded two-core machine keeps; the figure is printed).
// QRL_SOAK_STRICT=1 holds it to 16 ms, and a timer to 16 ms of lateness, as
// a user would feel it: only a machine with a spare core can promise that.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <array>

#include "agent/AgentService.h"
#include "quiz/AiClient.h"
#include "features/TvMusic.h"
#include "support/AdbHarness.h"
#include "support/FakeHttpService.h"
#include "support/UiThreadMeter.h"
#include "tvlink/CommandRunner.h"

#include <QCoroTimer>

using namespace TestSupport;
using namespace TvSim;
using Reply = FakeHttpService::Reply;

namespace {

// Time limits of adb commands shrink to this share, so a stall of a few
// seconds outlasts them.
constexpr double kLimitScale = 0.05;
// What a command may take beyond its limit: the 0.4 s between SIGTERM and
// SIGKILL, and starting the process on a busy machine.
constexpr int kCommandGraceMs = 500;

int commands(int count, double limitSeconds) { return int(count * (limitSeconds * kLimitScale * 1000 + kCommandGraceMs)); }

// The simulated TV on a thread of its own, so that its work never shows as
// the app's UI thread being late. The test reaches it only through run().
class TvOnItsThread {
public:
    explicit TvOnItsThread(UiThreadMeter &meter) : meter_(meter)
    {
        thread_.start();
        context_.moveToThread(&thread_);
        run([this](SimulatedTv *) {
            tv_ = new SimulatedTv(SimulatedTv::Options{freshLoopbackAddress()});
            started_ = tv_->start();
            serial_ = tv_->serial();
        });
    }
    ~TvOnItsThread()
    {
        run([this](SimulatedTv *) { delete tv_; });
        thread_.quit();
        thread_.wait();
    }
    bool started() const { return started_; }
    QString serial() const { return serial_; }

    // Runs `f` on the TV's thread and waits for it; the wait is the test's
    // own, so the meter leaves it out.
    void run(const std::function<void(SimulatedTv *)> &f)
    {
        QMetaObject::invokeMethod(&context_, [&] { f(tv_); }, Qt::BlockingQueuedConnection);
        meter_.skip();
    }

private:
    UiThreadMeter &meter_;
    QThread thread_;
    QObject context_;
    SimulatedTv *tv_ = nullptr;
    bool started_ = false;
    QString serial_;
};

struct Tracker {
    struct Running {
        QString name;
        QElapsedTimer clock;
        int limitMs;
        int ownLimitMs = 0; // without the orders it may wait for
    };
    QMap<quint64, Running> running;
    quint64 nextId = 0;
    QStringList overdue;
    QMap<qint64, QString> slowest; // duration → operation

    // Operations that have outlived their limit plus a second, still running or not.
    QStringList hung() const
    {
        QStringList late = overdue;
        for (const Running &r : running)
            if (r.clock.elapsed() > r.limitMs + 1000)
                late << QStringLiteral("%1 still running after %2 ms (limit %3 ms)").arg(r.name).arg(r.clock.elapsed()).arg(r.limitMs);
        return late;
    }
};

// Orders to the TV run one at a time: one started while others run or wait
// may first wait for all of them, so its limit is its own plus theirs.
int queuedAhead(const Tracker &tracker)
{
    int ahead = 0;
    for (const Tracker::Running &r : tracker.running)
        ahead += r.ownLimitMs;
    return ahead;
}

QCoro::Task<> tracked(std::function<QCoro::Task<>()> op, Tracker *tracker, QString name, int ownLimitMs)
{
    const int limitMs = ownLimitMs + queuedAhead(*tracker);
    const quint64 id = tracker->nextId++;
    tracker->running.insert(id, {name, {}, limitMs, ownLimitMs});
    tracker->running[id].clock.start();
    co_await op();
    const qint64 took = tracker->running.value(id).clock.elapsed();
    tracker->running.remove(id);
    tracker->slowest.insert(took, name);
    if (tracker->slowest.size() > 5)
        tracker->slowest.erase(tracker->slowest.begin());
    if (took > limitMs + 1000)
        tracker->overdue << QStringLiteral("%1 took %2 ms (limit %3 ms)").arg(name).arg(took).arg(limitMs);
}

QByteArray chat(const QString &content)
{
    return QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", content}}}}}}})
        .toJson(QJsonDocument::Compact);
}

// Waits in the event loop (QTest::qWait sleeps between its rounds, which
// would show as the thread being blocked).
void pause(int ms) { await(QCoro::sleepFor(std::chrono::milliseconds(ms))); }

void waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        pause(20);
}

QString idleProblem(const ModelState &s)
{
    QStringList set;
    const std::pair<const char *, bool> flags[]{
        {"installing", s.installing}, {"adBusy", s.adBusy},       {"screensaverBusy", s.screensaverBusy},
        {"ticaraBusy", s.ticaraBusy}, {"musicBusy", s.musicBusy}, {"generating", s.generating},
        {"pushing", s.pushing},       {"updating", s.updating},   {"agentBusy", s.agentBusy},
        {"scanning", s.scanning},     {"busyMessage", !s.busyMessage.isEmpty()},
        {"agentActionHint", !s.agentActionHint.isEmpty()}};
    for (const auto &[name, on] : flags)
        if (on)
            set << QLatin1String(name);
    return set.join(QStringLiteral(", "));
}

const char *const kGarbage[]{"", "null", "\x01\x02garbage", "-", "  30  ", "9999999999999999999999", "hostname\nhostname"};

}

// An operation run for its effect on the TV; its outcome is not looked at.
QCoro::Task<> dropOutcome(QCoro::Task<Outcome> operation)
{
    co_await std::move(operation);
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
    const int steps = qEnvironmentVariableIsSet("QRL_SOAK_OPS") ? qEnvironmentVariableIntValue("QRL_SOAK_OPS") : 600;
    qInfo("soak seed %u, %d operations", seed, steps);
    const QString failing = QStringLiteral("seed %1: ").arg(seed);
    QRandomGenerator random(seed);

    IsolatedApp app;
    AdbHarness adb;
    UiThreadMeter meter;
    TvOnItsThread tv(meter);
    QVERIFY(tv.started());
    writeFile(app.resource("Brevant.apk"), ApkFile::make(SimulatedTv::brevant()));
    writeFile(app.resource("TicaraClock.apk"), ApkFile::make(SimulatedTv::ticaraClock()));

    FakeHttpService service;
    app.env.set("BR_WEB_BASE", service.base().toUtf8());
    app.env.set("BR_AI_BASE", (service.base() + "/v1").toUtf8());
    ScopedKnob shortLimits(CommandRunner::timeLimitScale(), kLimitScale);
    ScopedKnob aiChat(AI::limits().chatMs, 2000);
    ScopedKnob agentDeadline(AgentService::timeoutMs(), 2000);
    service.on("/v1/dashboard/billing/subscription", {200, R"({"hard_limit_usd":5})"});
    service.on("/v1/dashboard/billing/usage", {200, R"({"total_usage":100})"});

    HelperModel model;
    settle(model);
    model.set(&ModelState::ip, tv.serial());
    await(model.link().connect());
    QVERIFY(model.state().deviceSerial);
    model.set(&ModelState::apiKey, QString("sk-soak"));

    QTemporaryDir local;
    QList<QUrl> songs;
    for (int i = 0; i < 3; ++i) {
        writeFile(local.filePath(QString("歌 %1.mp3").arg(i)), "ID3" + QByteArray(20000 + i, char('a' + i)));
        songs << QUrl::fromLocalFile(local.filePath(QString("歌 %1.mp3").arg(i)));
    }

    // Every operation a click, a link or the agent can start, with the sum
    // of its commands' time limits (and the HTTP limits where it asks a service).
    struct Op {
        const char *name;
        int limitMs;
        std::function<QCoro::Task<>()> run;
    };
    const int refreshAll = commands(9, 25);
    const int installAll = commands(1, 240) + commands(2, 25) + commands(7, 30);
    const int generate = 2000 + 2 * 20000;
    HelperModel *m = &model;
    const QList<Op> ops{
        {"connect", commands(1, 30) + commands(1, 12) + refreshAll, [m] { return dropOutcome(m->link().connect()); }},
        {"refreshDevice", commands(1, 12) + refreshAll, [m] { return m->link().refreshDevice(false); }},
        {"refreshAllStates", refreshAll, [m] { return m->tv().refreshAll(); }},
        {"installAll", installAll, [m] { return dropOutcome(m->tv().run(TvAction::installAndSetUpStudy)); }},
        {"uninstall", commands(1, 60) + commands(1, 25), [m] { return dropOutcome(m->tv().run(TvAction::uninstallStudy)); }},
        {"launchApp", commands(1, 25), [m] { return dropOutcome(m->tv().run(TvAction::launchStudy)); }},
        {"enableAdBlock", commands(15, 25), [m] { return dropOutcome(m->tv().run(TvAction::adBlockOn)); }},
        {"disableAdBlock", commands(5, 25), [m] { return dropOutcome(m->tv().run(TvAction::adBlockOff)); }},
        {"enableScreensaver", commands(5, 25), [m] { return dropOutcome(m->tv().run(TvAction::quizScreensaverOn)); }},
        {"disableScreensaver", commands(3, 25), [m] { return dropOutcome(m->tv().run(TvAction::quizScreensaverOff)); }},
        {"installTicara", commands(1, 180) + commands(2, 25), [m] { return dropOutcome(m->tv().run(TvAction::clockInstall)); }},
        {"startClockOverlay", commands(3, 25) + 1500, [m] { return dropOutcome(m->tv().run(TvAction::clockShow)); }},
        {"stopClockOverlay", commands(1, 25), [m] { return dropOutcome(m->tv().run(TvAction::clockHide)); }},
        {"setTicaraDream", commands(4, 25), [m] { return dropOutcome(m->tv().run(TvAction::clockAsScreensaver)); }},
        {"pushMusic", commands(3, 180) + commands(3, 25), [m, songs] { return dropOutcome(m->tv().pushMusic(songs)); }},
        {"playMusic", commands(1, 25), [m] { return dropOutcome(m->tv().run(TvAction::musicPlay)); }},
        {"stopMusic", commands(1, 25), [m] { return dropOutcome(m->tv().run(TvAction::musicStop)); }},
        {"clearMusic", commands(2, 25), [m] { return dropOutcome(m->tv().run(TvAction::musicClear)); }},
        {"generate", generate, [m] { return dropOutcome(m->ai().generate()); }},
        {"pushConfig", commands(1, 25) + commands(1, 40) + commands(1, 25), [m] { return dropOutcome(m->tv().run(TvAction::questionsPush)); }},
        {"clearRemoteConfig", commands(1, 40), [m] { return dropOutcome(m->tv().run(TvAction::questionsReset)); }},
        {"refreshBalance", 2 * 20000, [m] { return m->ai().refreshBalance(); }},
        {"agentSend", 2000 + generate + installAll, [m] { return m->agent().send(QStringLiteral("把电视广告去掉")); }},
        {"checkForUpdates", 60000, [m] { return m->update().check(true); }},
        {"link", generate + installAll, [m] { return m->handleDeepLink(QUrl(QStringLiteral("quorrel://install?app=music"))); }},
    };

    const bool strict = qEnvironmentVariableIsSet("QRL_SOAK_STRICT");
    const int blockedLimitMs = strict ? 16 : 100;
    Tracker tracker;
    // A broken promise ends the run at once: returning from the test while
    // operations still run would free what they use.
    const auto stopIf = [&failing](bool broken, const QString &why) {
        if (broken)
            qFatal("%s", qPrintable(failing + why));
    };
    meter.start();
    for (int step = 0; step < steps; ++step) {
        switch (random.bounded(14)) { // a fault changes in about half the steps
        case 0: {
            const bool offline = random.bounded(2);
            tv.run([offline](SimulatedTv *t) { t->setOnline(!offline); });
            break;
        }
        case 1: {
            const bool fail = random.bounded(2);
            tv.run([fail](SimulatedTv *t) {
                t->state().faults.installOutcome =
                    fail ? std::optional<QString>("Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]") : std::nullopt;
            });
            break;
        }
        case 2: {
            const bool fail = random.bounded(2);
            tv.run([fail](SimulatedTv *t) {
                t->state().faults.failPushPath = fail ? TvMusic::folder() + "/歌 1.mp3" : QString();
            });
            break;
        }
        case 3: { // a command that answers late, often later than its time limit
            static const char *const patterns[]{"settings get", "dumpsys package", "am start", "ls -1", "am broadcast"};
            const QString pattern = QLatin1String(patterns[random.bounded(5)]);
            const double seconds = std::array{0.0, 0.3, 2.5}[random.bounded(3)];
            tv.run([pattern, seconds](SimulatedTv *t) {
                t->state().faults.stallPattern = pattern;
                t->state().faults.stallSeconds = seconds;
            });
            break;
        }
        case 4: { // the TV answers nonsense to the state reads
            const QString value = QString::fromUtf8(kGarbage[random.bounded(int(std::size(kGarbage)))]);
            const int which = random.bounded(3);
            tv.run([value, which](SimulatedTv *t) {
                TvState &s = t->state();
                if (which == 0)
                    s.global.insert("private_dns_mode", value);
                else if (which == 1)
                    s.properties.insert("ro.build.version.sdk", value);
                else
                    s.secure.insert("screensaver_enabled", value);
            });
            break;
        }
        case 5:
            switch (random.bounded(3)) {
            case 0:
                service.on("/v1/chat/completions",
                           {200, chat(R"({"target":6,"questions":[{"q":"1+1","options":["1","2","3","4"],"answer":1}]})")});
                break;
            case 1: service.on("/v1/chat/completions", {200, "garbage"}); break;
            default: service.on("/v1/chat/completions", {200, chat("{}"), 2500}); break; // past its 2 s limit
            }
            break;
        case 6: { // the agent names an action, fails, or hangs up
            static const char *const answers[]{
                R"({"ok":true,"action":{"name":"get_status"}})",
                R"({"ok":true,"reply":"好","action":{"name":"set_questions","args":{"preset":"english","target":6}}})",
                R"({"ok":true,"action":{"name":"install_app","args":{"app":"clock"}}})",
                R"({"ok":true,"action":{"name":"uninstall_app","args":{"app":"study"}}})",
                R"({"ok":true,"action":{"name":"set_screensaver","args":{"kind":"clock"}}})",
                R"({"ok":true,"action":{"name":"set_adblock","args":{"enabled":false}}})",
            };
            const int pick = random.bounded(int(std::size(answers)) + 2);
            if (pick < int(std::size(answers)))
                service.on("/quorrel/api/agent.php", {200, answers[pick]});
            else if (pick == int(std::size(answers)))
                service.on("/quorrel/api/agent.php", {502, "<html>"});
            else
                service.on("/quorrel/api/agent.php", {200, "{}", 0, true}); // hangs up
            break;
        }
        case 7:
            if (random.bounded(3) == 0)
                adb.run({"kill-server"}); // the next adb call starts a fresh server, which has to connect again
            break;
        default: break;
        }

        // Each operation starts from an event of its own, as a click or a link
        // would, a few milliseconds apart.
        pause(int(random.bounded(8)));
        const Op &op = ops.at(int(random.bounded(quint32(ops.size()))));
        auto task = tracked(op.run, &tracker, QString::fromLatin1(op.name), op.limitMs);
        if (random.bounded(3) == 0) {
            await(std::move(task)); // otherwise it runs on, overlapping the next ones
            if (tracker.running.isEmpty()) {
                const QString busy = idleProblem(model.state());
                stopIf(!busy.isEmpty(), "still busy after " + QString::fromLatin1(op.name) + ": " + busy);
            }
        }
        stopIf(model.state().logs.size() > 500, "more than 500 log lines");
        stopIf(meter.worstBlockedMs() > blockedLimitMs,
               QString("UI thread blocked %1 ms by step %2 (limit %3 ms)").arg(meter.worstBlockedMs()).arg(step).arg(blockedLimitMs));
        if (step % 20 == 19)
            waitUntil([&] { return tracker.running.size() < 6 || !tracker.hung().isEmpty(); }, 600000); // let the backlog drain now and then
        stopIf(!tracker.hung().isEmpty(), tracker.hung().join("; "));
    }
    waitUntil([&] { return tracker.running.isEmpty() || !tracker.hung().isEmpty(); }, 600000);
    QVERIFY2(tracker.hung().isEmpty(), qPrintable(failing + tracker.hung().join("; ")));
    const QString busy = idleProblem(model.state());
    QVERIFY2(busy.isEmpty(), qPrintable(failing + "a busy flag stayed set: " + busy));

    // With the faults gone, what the app shows is what the TV holds.
    tv.run([](SimulatedTv *t) {
        t->state().faults = Faults{};
        t->setOnline(true);
    });
    shortLimits.restore();
    adb.run({"disconnect", tv.serial()}); // adb brings a returned device back at once only this way
    await(model.link().connect());
    QTRY_VERIFY_WITH_TIMEOUT((await(model.link().refreshDevice(true)), model.state().deviceSerial.has_value()), 30000);
    await(model.tv().refreshAll());
    meter.stop();
    QVERIFY2(model.state().deviceSerial, qPrintable(failing + "the TV did not come back"));

    TvState onTv;
    tv.run([&onTv](SimulatedTv *t) { onTv = t->state(); });
    const ModelState &s = model.state();
    const QString dnsMode = onTv.global.value("private_dns_mode", "null");
    QCOMPARE(s.dnsMode, dnsMode.trimmed().isEmpty() ? std::optional<QString>() : std::optional<QString>(dnsMode.trimmed()));
    QCOMPARE(s.installedVersion.shown(),
             onTv.packages.contains("com.tv.brevant") ? onTv.packages.value("com.tv.brevant").versionName : QString("未安装"));
    QCOMPARE(s.clockOverlayRunning,
             onTv.runningServices.contains("com.ticara.screensaver/com.ticara.screensaver.OverlayClockService"));
    QCOMPARE(s.screensaverOn, onTv.secure.value("screensaver_enabled", "null").contains('1'));
    QStringList tracks;
    for (auto it = onTv.files.cbegin(); it != onTv.files.cend(); ++it)
        if (it.key().startsWith(TvMusic::folder() + "/"))
            tracks << it.key().mid(TvMusic::folder().size() + 1);
    QCOMPARE(QSet<QString>(s.musicTracks.cbegin(), s.musicTracks.cend()), QSet<QString>(tracks.cbegin(), tracks.cend()));

    qInfo("soak seed %u: UI thread away from its event loop at most %.1f ms%s; a timer late at most %.1f ms", seed,
          meter.worstBlockedMs(), meter.seesLoopWaits() ? "" : " (timer lateness: no glib loop)", meter.worstLatenessMs());
    for (auto it = tracker.slowest.cbegin(); it != tracker.slowest.cend(); ++it)
        qInfo("slow operation: %s %lld ms", qPrintable(it.value()), it.key());
    if (strict)
        QVERIFY2(meter.worstLatenessMs() <= 16, qPrintable(failing + QString("UI thread late %1 ms").arg(meter.worstLatenessMs())));
}

QTEST_GUILESS_MAIN(SoakTest)
#include "tst_soak.moc"
