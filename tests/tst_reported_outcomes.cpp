// What the window says is what happened: every change to the TV under each
// way a TV or adb lets the app down ends in a failure message, no success
// toast, its flag unchanged and the TV as it was. Through the real adb client.
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <optional>

#include "agent/AgentService.h"
#include "support/AdbHarness.h"
#include "support/FakeHttpService.h"
#include "tvlink/CommandRunner.h"

using namespace TestSupport;
using namespace TvSim;

namespace {

enum class Fault { offline, adbError, stall, noAdb };

struct Op {
    const char *name;
    TvAction action;
};

const QList<Op> kOps{
    {"enableAdBlock", TvAction::adBlockOn},
    {"disableAdBlock", TvAction::adBlockOff},
    {"enableScreensaver", TvAction::quizScreensaverOn},
    {"disableScreensaver", TvAction::quizScreensaverOff},
    {"startClockOverlay", TvAction::clockShow},
    {"stopClockOverlay", TvAction::clockHide},
    {"setTicaraDream", TvAction::clockAsScreensaver},
    {"uninstallTicara", TvAction::clockUninstall},
    {"playMusic", TvAction::musicPlay},
    {"stopMusic", TvAction::musicStop},
    {"clearMusic", TvAction::musicClear},
    {"clearRemoteConfig", TvAction::questionsReset},
    {"launchApp", TvAction::launchStudy},
    {"applySetup", TvAction::setUpStudy},
};

// A TV with something to change for every operation.
void furnish(SimulatedTv &tv)
{
    tv.install(SimulatedTv::brevant());
    tv.install(SimulatedTv::ticaraClock());
    TvState &s = tv.state();
    s.global.insert("private_dns_mode", "hostname");
    s.global.insert("private_dns_specifier", "dns.adguard-dns.com");
    s.secure.insert("screensaver_enabled", "1");
    s.secure.insert("screensaver_components", "com.tv.brevant/.StudyDream");
    s.runningServices.insert("com.ticara.screensaver/com.ticara.screensaver.OverlayClockService");
    s.files.insert("/sdcard/Android/data/com.tv.brevant/files/music/a.mp3", "a");
}

// Snapshot of what the window shows about the TV, to see it unchanged.
QByteArray shown(const ModelState &s)
{
    return QJsonDocument(QJsonObject{{"installed", s.installedVersion.shown()},
                                     {"dns", s.dnsMode.value_or("(unread)") + "|" + s.dnsSpecifier},
                                     {"saver", QString::number(s.screensaverOn) + "|" + s.screensaverComponents},
                                     {"clock", s.ticaraVersion.shown() + "|" + QString::number(s.clockOverlayRunning)},
                                     {"tracks", QJsonArray::fromStringList(s.musicTracks)}})
        .toJson(QJsonDocument::Compact);
}

// The TV's state without the logs of what it was asked.
QByteArray tvState(SimulatedTv &tv)
{
    QJsonObject state = tv.stateJson();
    state.remove("commandLog");
    state.remove("serviceLog");
    return QJsonDocument(state).toJson();
}

// An adb that answers every command aimed at the TV with adb's own failure
// words, and passes the rest to the real client.
QByteArray brokenAdbScript()
{
    return "#!/bin/sh\n"
           "case \" $* \" in *\" shell \"*|*\" install \"*|*\" uninstall \"*) echo 'error: closed' >&2; exit 1 ;; esac\n"
           "exec /usr/bin/adb \"$@\"\n";
}

}

class ReportedOutcomesTest : public QObject {
    Q_OBJECT
private slots:
    void changesUnderFaults_data();
    void changesUnderFaults();
    void agentSentencesUnderAnOfflineTv();
    void agentWithoutATv();
};

void ReportedOutcomesTest::changesUnderFaults_data()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("TV off the network") << int(Fault::offline);
    QTest::newRow("adb error words, exit 1") << int(Fault::adbError);
    QTest::newRow("stall past the time limit") << int(Fault::stall);
    QTest::newRow("no adb") << int(Fault::noAdb);
}

void ReportedOutcomesTest::changesUnderFaults()
{
    QFETCH(int, fault);
    TvWorld w;
    furnish(w.tv);
    // No periodic check may drop the TV while the faults last: each operation
    // must meet the fault itself.
    ScopedKnob noChecks(TvLinkModel::deviceCheckIntervalMs(), 3600 * 1000);
    HelperModel model;
    noChecks.restore();
    w.connect(model);
    QVERIFY(model.state().clockOverlayRunning && model.state().screensaverOn);
    const QByteArray tvBefore = tvState(w.tv);
    const QByteArray windowBefore = shown(model.state());

    QTemporaryDir broken;
    std::optional<ScopedKnob<double>> shortLimits; // some faults shorten every time limit
    switch (Fault(fault)) {
    case Fault::offline:
        w.tv.setOnline(false);
        QTRY_VERIFY_WITH_TIMEOUT(w.adb.run({"devices"}).out.contains("\toffline"), 5000);
        shortLimits.emplace(CommandRunner::timeLimitScale(), 0.05); // adb uninstall waits for an offline TV to its limit
        break;
    case Fault::adbError:
        writeFile(broken.filePath("adb"), brokenAdbScript(), true);
        w.app.env.set("BR_ADB", broken.filePath("adb").toUtf8());
        break;
    case Fault::stall:
        w.tv.state().faults.stallPattern = " ";
        w.tv.state().faults.stallSeconds = 3;
        shortLimits.emplace(CommandRunner::timeLimitScale(), 0.02); // 25 s → 0.5 s
        break;
    case Fault::noAdb:
        w.app.env.set("BR_ADB", "/nonexistent/adb");
        break;
    }

    for (const Op &op : kOps) {
        model.set(&ModelState::toast, std::nullopt);
        model.set(&ModelState::errorText, std::nullopt);
        const Outcome outcome = await(model.tv().run(op.action));
        const QByteArray context = QByteArray(op.name) + ": " + outcome.message.toUtf8();
        QVERIFY2(!outcome.ok, context.constData());
        QVERIFY2(model.state().errorText && !model.state().errorText->isEmpty(), context.constData());
        QVERIFY2(!model.state().toast, context.constData());
        QVERIFY2(shown(model.state()) == windowBefore, (context + "\n" + shown(model.state())).constData());
        QVERIFY(!model.state().adBusy && !model.state().screensaverBusy && !model.state().ticaraBusy);
    }
    shortLimits.reset();
    w.tv.state().faults.stallSeconds = 0;
    QCOMPARE(tvState(w.tv), tvBefore);
    QCOMPARE(w.tv.state().configsReceived, 0);
}

void ReportedOutcomesTest::agentSentencesUnderAnOfflineTv()
{
    TvWorld w;
    furnish(w.tv);
    FakeHttpService service;
    w.app.env.set("BR_WEB_BASE", service.base().toUtf8());
    service.on("/quorrel/api/agent.php", FakeHttpService::Reply{200, R"({"ok": false})"});
    HelperModel model;
    w.connect(model);
    w.tv.setOnline(false);
    QTRY_VERIFY_WITH_TIMEOUT(w.adb.run({"devices"}).out.contains("\toffline"), 5000);
    const QByteArray tvBefore = tvState(w.tv);

    const QList<std::pair<QString, QString>> table{
        {"放首歌", "❌ 音乐没放成：电视和电脑的连接断了（电视显示离线）。唤醒电视，等它连上网后点「连接」再试。"},
        {"关闭广告拦截", "❌ 广告拦截没关成：电视和电脑的连接断了（电视显示离线）。唤醒电视，等它连上网后点「连接」再试。"},
        {"关掉屏保", "❌ 屏保没关成：电视和电脑的连接断了（电视显示离线）。唤醒电视，等它连上网后点「连接」再试。"},
        {"把电视广告去掉", "❌ 广告拦截没开成：电视和电脑的连接断了（电视显示离线）。唤醒电视，等它连上网后点「连接」再试。"},
    };
    for (const auto &[sentence, line] : table) {
        await(model.agent().send(sentence));
        QCOMPARE(model.state().agentMessages.last().role, QString("result"));
        QVERIFY2(model.state().agentMessages.last().text.startsWith(line),
                 qPrintable(model.state().agentMessages.last().text));
    }
    QVERIFY(!model.state().toast);
    QCOMPARE(tvState(w.tv), tvBefore);
}

void ReportedOutcomesTest::agentWithoutATv()
{
    IsolatedApp app;
    HelperModel model;
    settle(model);
    QVERIFY(!model.state().deviceSerial);
    QCOMPARE(await(model.agent().perform("set_adblock", {})), QString("❌ 广告拦截没开成：电视没连上"));
    QCOMPARE(await(model.agent().perform("play_music", {})), QString("❌ 音乐没放成：电视没连上"));
    QCOMPARE(await(model.agent().perform("stop_music", {})), QString("❌ 音乐没停成：电视没连上"));
    QCOMPARE(await(model.agent().perform("uninstall_app", {{"app", "studdy"}})),
             QString("❌ AI 给「从电视上卸载应用」的参数「app」不对，电视上什么都没动。"));
    for (const QStringList &call : app.adb.calls())
        QVERIFY2(!call.contains("shell") && !call.contains("uninstall"), qPrintable(call.join(' ')));
}

QTEST_GUILESS_MAIN(ReportedOutcomesTest)
#include "tst_reported_outcomes.moc"
