// What each feature decides from what the TV answers, on a scripted TV: the
// whole ordered record of the calls it sends, the outcome and the message.
// The end-to-end runs on the simulated TV cover the happy paths; these tables
// cover the answers a real TV gives that the simulator rarely does.
#include <QTest>
#include <functional>

#include "core/AppPreferences.h"
#include "features/AdBlock.h"
#include "features/FlipClock.h"
#include "features/QuizScreensaver.h"
#include "features/StudyApp.h"
#include "features/TvMusic.h"
#include "quiz/ConfigPush.h"
#include "support/ScopedKnob.h"
#include "support/ScriptedTv.h"
#include "support/TestSupport.h"

using namespace TestSupport;
using Rules = QList<ScriptedTv::Rule>;
Q_DECLARE_METATYPE(CmdResult)

namespace {

// The calls a feature sends, as the TV gets them after its "-s tv:5555".
const QString sdk = "shell getprop ro.build.version.sdk";
const QString ping = "shell ping -c 1 -W 3 'dns.adguard-dns.com'";
const QString getDnsMode = "shell settings get global private_dns_mode";
const QString getDnsHost = "shell settings get global private_dns_specifier";
const QStringList readDns{getDnsMode, getDnsHost, sdk};
const QStringList keepDns{getDnsMode, getDnsHost}; // what the TV had, kept before it is changed
const QStringList adBlockOn{"shell settings put global private_dns_mode hostname",
                            "shell settings put global private_dns_specifier 'dns.adguard-dns.com'"};
const QStringList adBlockOff{"shell settings put global private_dns_mode off", "shell settings put global private_dns_specifier ''"};

const QString getSaverOn = "shell settings get secure screensaver_enabled";
const QString getSaver = "shell settings get secure screensaver_components";
const QString getSaverOnSleep = "shell settings get secure screensaver_activate_on_sleep";
// Google TV shows the screensaver this one names; other TVs print null or nothing.
const QString getSaverDefault = "shell settings get secure screensaver_default_component";
const QStringList readSaver{getSaverOn, getSaver, getSaverDefault};
const QStringList keepQuizSaver{getSaver, getSaverOn, getSaverOnSleep};
const QStringList quizSaverOn{"shell settings put secure screensaver_components com.tv.brevant/.StudyDream",
                              "shell settings put secure screensaver_enabled 1",
                              "shell settings put secure screensaver_activate_on_sleep 1"};
const QString saverOff = "shell settings put secure screensaver_enabled 0";

const QString brevantVersion = "shell dumpsys package com.tv.brevant | grep versionName";
const QString openBrevant = "shell am start -n com.tv.brevant/.MainActivity";
const QString installBrevant = "install -r -d /res/Brevant.apk";
const QString askHome = "shell cmd package resolve-activity --brief -a android.intent.action.MAIN -c android.intent.category.HOME";
const QString setHome = "shell cmd package set-home-activity 'com.tv.brevant/.MainActivity'";
const QString takeHomeRole = "shell cmd role add-role-holder --user 0 android.app.role.HOME 'com.tv.brevant'";
const QStringList keepSetup{"shell settings get system screen_off_timeout", getSaverOn,
                            "shell settings get global stay_on_while_plugged_in"};
const QString stayAwake = "shell settings put system screen_off_timeout 2147483647";
const QString stayOnPlugged = "shell settings put global stay_on_while_plugged_in 7";
const QString powerStayOn = "shell svc power stayon true";

const QString clockVersion = "shell dumpsys package com.ticara.screensaver | grep versionName";
const QString clockService = "shell dumpsys activity services com.ticara.screensaver | grep OverlayClockService";
const QString installClock = "install -r -d /res/TicaraClock.apk";
const QStringList keepClockSaver{getSaver, getSaverOn};
const QStringList clockSaverOn{"shell settings put secure screensaver_components com.ticara.screensaver/.FlipClockDream",
                               "shell settings put secure screensaver_enabled 1"};
// Where the TV has screensaver_default_component, it is kept and written too.
const QStringList keepGoogleClockSaver{getSaver, getSaverDefault, getSaverOn};
const QStringList googleClockSaverOn{"shell settings put secure screensaver_components com.ticara.screensaver/.FlipClockDream",
                                     "shell settings put secure screensaver_default_component com.ticara.screensaver/.FlipClockDream",
                                     "shell settings put secure screensaver_enabled 1"};
const QString allowOverlay = "shell appops set com.ticara.screensaver SYSTEM_ALERT_WINDOW allow";
const QString openClock = "shell am start -n com.ticara.screensaver/com.ticara.screensaver.FlipClockDream\\$MainActivity";
const QString frontCheck = "shell dumpsys activity activities | grep ResumedActivity";
const QString startOverlay = "shell am startservice -n com.ticara.screensaver/com.ticara.screensaver.OverlayClockService";
const QString stopOverlay = "shell am stopservice -n com.ticara.screensaver/com.ticara.screensaver.OverlayClockService";

const QString openPlayer = "shell am start -n com.tv.brevant/.MusicActivity";
const QString musicFolder = "/sdcard/Android/data/com.tv.brevant/files/music";
const QString listMusic = "shell ls -1 " + musicFolder + " 2>/dev/null";

// A config as Brevant receives it: its JSON in base64.
QString pushConfig(const QString &json)
{
    return "shell am broadcast -n com.tv.brevant/.ConfigReceiver -a com.tv.brevant.PUSH_CONFIG -f 32 --es config_b64 "
           + QString::fromLatin1(json.toUtf8().toBase64());
}

// One record from calls and runs of calls, in order.
template <typename... Parts>
QStringList calls(const Parts &...parts)
{
    QStringList all;
    (all << ... << parts);
    return all;
}

QByteArray numbered(const QStringList &record)
{
    QByteArray text;
    for (qsizetype i = 0; i < record.size(); ++i)
        text += "  " + QByteArray::number(i + 1) + ". " + record.at(i).toUtf8() + "\n";
    return record.isEmpty() ? QByteArray("  (none)\n") : text;
}

// The TV got exactly the expected calls, in that order; else where they part,
// with both records in full beside it.
void compareRecord(const char *name, const ScriptedSession &s, const QStringList &expected)
{
    const QStringList sent = s.record();
    if (sent == expected)
        return;
    qsizetype same = 0;
    while (same < sent.size() && same < expected.size() && sent.at(same) == expected.at(same))
        ++same;
    qWarning().noquote() << name << "\nexpected:\n" + numbered(expected) + "sent:\n" + numbered(sent) + "logged:\n"
                                        + s.tv->logs.join('\n').toUtf8();
    const QByteArray parted = QByteArray(name) + ": call " + QByteArray::number(same + 1) + " expected \""
                              + expected.value(same, "(none)").toUtf8() + "\", sent \"" + sent.value(same, "(none)").toUtf8() + "\"";
    QFAIL(parted.constData());
}

struct Case {
    const char *name;
    Rules script;
    bool ok;
    QString message;   // the whole message, or its start when it ends in "…"
    QStringList calls; // every call the TV gets, in order
};

using Run = std::function<QCoro::Task<Outcome>(TvSession)>;

// Each row in preferences of its own: no row finds what another kept of the TV.
void check(const Case &c, const Run &run)
{
    IsolatedApp app;
    ScriptedSession s(c.script);
    const Outcome outcome = await(run(s.session));
    const QByteArray context = QByteArray(c.name) + "\ncalls:\n" + numbered(s.record());
    QVERIFY2(outcome.ok == c.ok, context.constData());
    if (c.message.endsWith(QStringLiteral("…")))
        QVERIFY2(outcome.message.startsWith(c.message.chopped(1)), qPrintable(outcome.message + "\n" + context));
    else
        QVERIFY2(outcome.message == c.message, qPrintable(outcome.message + "\n" + context));
    compareRecord(c.name, s, c.calls);
}

template <typename Change>
QCoro::Task<Outcome> outcomeTask(std::function<QCoro::Task<Change>(TvSession)> run, TvSession tv)
{
    const Change change = co_await run(tv);
    co_return change.outcome;
}

template <typename Change>
Run outcomeOf(std::function<QCoro::Task<Change>(TvSession)> run)
{
    return [run](TvSession tv) { return outcomeTask(run, tv); };
}

const CmdResult kAdGuardHost = printed("dns.adguard-dns.com");

}

class FeatureDecisionsTest : public QObject {
    Q_OBJECT
private slots:
    void adBlock();
    void adBlockRollBack();
    void adBlockCheckWithoutAnAnswer_data();
    void adBlockCheckWithoutAnAnswer();
    void adBlockReadings();
    void quizScreensaver();
    void studyAppInstall();
    void studyAppSetup();
    void flipClock();
    void music();
    void configPush();
    void failuresAreNotSuccesses();
    void failedReadsChangeNothing();
};

void FeatureDecisionsTest::adBlock()
{
    const QList<Case> enableCases{
        {"Android 8 cannot", {{"getprop", printed("27")}}, false,
         "这台电视是 Android 27，不支持「私人 DNS」（要 Android 9 以上）。", {}},
        // Read, looked up, kept, written, read back, and names still resolve.
        {"read back on", {{"private_dns_mode", printed("hostname")}, {"private_dns_specifier", kAdGuardHost}}, true,
         "广告拦截已开启", calls(readDns, ping, keepDns, adBlockOn, readDns, ping)},
        {"the TV kept its old mode", {{"get global private_dns_mode", printed("off")}, {"private_dns_specifier", kAdGuardHost}},
         false, "设置没生效，电视可能不支持私人 DNS。", calls(readDns, ping, keepDns, adBlockOn, readDns)},
        {"the host never written", {{"get global private_dns_mode", printed("hostname")}, {"get global private_dns_specifier", printed("null")}},
         false, "设置没生效，电视可能不支持私人 DNS。", calls(readDns, ping, keepDns, adBlockOn, readDns)},
    };
    for (const Case &c : enableCases) {
        const qint64 sdk = c.script.size() == 1 ? 27 : 0;
        check(c, [sdk](TvSession tv) -> QCoro::Task<Outcome> {
            const Result<AdBlock::State> change = co_await AdBlock::enable(tv, sdk, QStringLiteral("dns.adguard-dns.com"));
            co_return change.outcome;
        });
    }
    // A resolver the TV cannot even look up is never switched on.
    check({"resolver name unknown to the TV", {{"ping", CmdResult{QString(), "ping: unknown host dns.adguard-dns.com", 2}}}, false,
           "没有开启广告拦截：电视找不到广告拦截服务器 dns.adguard-dns.com，开了会让电视上不了网。请检查电视的网络后再试。",
           calls(readDns, ping)},
          [](TvSession tv) -> QCoro::Task<Outcome> {
              const Result<AdBlock::State> change = co_await AdBlock::enable(tv, 30, QStringLiteral("dns.adguard-dns.com"));
              co_return change.outcome;
          });
    const Run disable = outcomeOf<Result<AdBlock::State>>(AdBlock::disable);
    check({"disable", {{"get global private_dns_mode", printed("off")}}, true, "已关闭广告拦截", calls(keepDns, adBlockOff, readDns)},
          disable);
    check({"disable that did not take", {{"get global private_dns_mode", printed("hostname")}}, false,
           "关闭广告拦截没生效：电视的私人 DNS 还是 hostname", calls(keepDns, adBlockOff, readDns)},
          disable);
}

// Names stop resolving once private DNS is on: the old mode and host are
// written back and each is read back; a host the TV did not take back is said.
void FeatureDecisionsTest::adBlockRollBack()
{
    const QString resolver = QStringLiteral("dns.adguard-dns.com");
    const CmdResult unknown{QString(), "ping: unknown host dns.adguard-dns.com", 2};
    IsolatedApp app;
    AppPreferences::remove(AppPreferences::tvOriginalsKey); // nothing kept yet
    ScriptedSession s({
        // before, kept, after the switch, after the roll-back
        {"get global private_dns_mode", printed("opportunistic"), {printed("opportunistic"), printed("hostname"), printed("opportunistic")}},
        // the old host never comes back
        {"get global private_dns_specifier", printed("dns.old.example"), {printed("dns.old.example"), kAdGuardHost}},
        {"getprop", printed("30")},
        {"ping", printed("1 packets transmitted, 1 received"), {unknown}},
    });
    const Result<AdBlock::State> result = await(AdBlock::enable(s.session, 30, resolver));
    QVERIFY(!result.outcome.ok);
    QVERIFY2(result.outcome.message.contains("原来的 DNS 设置也没能恢复"), qPrintable(result.outcome.message));
    QCOMPARE(result.value->host, kAdGuardHost.out);
    compareRecord("roll back", s,
                  calls(
                      // what the TV has, then whether it can look the resolver up
                      readDns, ping,
                      // kept, written, read back
                      keepDns, adBlockOn, readDns,
                      // names no longer resolve: each old value back, and read back
                      ping, "shell settings put global private_dns_mode 'opportunistic'", getDnsMode,
                      "shell settings put global private_dns_specifier 'dns.old.example'", getDnsHost, readDns));
}

// The check after the switch gets no answer about names at all: the TV went
// away (adb's connection closed), or the parent pressed 取消. Neither says
// names do not resolve: the first puts the old settings back because nothing
// says the TV still reaches the internet; the second stops where it is.
void FeatureDecisionsTest::adBlockCheckWithoutAnAnswer_data()
{
    QTest::addColumn<CmdResult>("check");
    QTest::addColumn<QString>("oldMode"); // as `settings get` printed it
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("record"); // every call the TV gets, in order
    CmdResult stopped;
    stopped.stopped = true;
    stopped.err = "已取消";
    const QString noAnswer = "广告拦截没开成：开启后电视没有回应，没法确认它还能上网，已经恢复原来的 DNS 设置。";
    // Switched on, then checked: up to there every row is the same.
    const QStringList switched = calls(readDns, ping, keepDns, adBlockOn, readDns, ping);
    const QStringList hostBack{"shell settings put global private_dns_specifier ''", getDnsHost};
    const QStringList oldModeBack = calls(switched, "shell settings put global private_dns_mode 'opportunistic'", getDnsMode,
                                          hostBack, readDns);
    QTest::newRow("connection closed") << adbError("error: closed") << "opportunistic" << false << noAnswer << oldModeBack;
    QTest::newRow("time ran out") << CmdResult{QString(), QString(), 15, true} << "opportunistic" << false << noAnswer << oldModeBack;
    QTest::newRow("the mode was never read")
        << adbError("error: closed") << "" << false << noAnswer
        << calls(switched, "shell settings put global private_dns_mode 'off'", getDnsMode, hostBack, readDns);
    QTest::newRow("取消") << stopped << "opportunistic" << true << "已取消" << switched; // nothing written back
}

void FeatureDecisionsTest::adBlockCheckWithoutAnAnswer()
{
    QFETCH(CmdResult, check);
    QFETCH(QString, oldMode);
    QFETCH(bool, cancelled);
    QFETCH(QString, message);
    QFETCH(QStringList, record);
    IsolatedApp app;
    ScriptedSession s({
        {"get global private_dns_mode", printed(oldMode), {printed(oldMode), printed("hostname"), printed(oldMode.isEmpty() ? "off" : oldMode)}},
        {"get global private_dns_specifier", printed("null"), {printed("null"), kAdGuardHost, printed("")}},
        {"getprop", printed("30")},
        {"ping", printed("1 packets transmitted, 1 received"), {check}},
    });
    const Result<AdBlock::State> result = await(AdBlock::enable(s.session, 30, QStringLiteral("dns.adguard-dns.com")));
    const QString context = s.tv->calls.join('\n') + "\n" + s.tv->logs.join('\n');
    QVERIFY2(!result.outcome.ok, qPrintable(context));
    QCOMPARE(result.outcome.cancelled, cancelled);
    QCOMPARE(result.outcome.message, message);
    compareRecord(QTest::currentDataTag(), s, record);
    QVERIFY2(!context.contains("解析不了"), qPrintable(context));
    QVERIFY(!context.contains("未知"));
}

void FeatureDecisionsTest::adBlockReadings()
{
    struct Reading {
        const char *name;
        Rules script;
        AdBlock::State expected;
    };
    const QList<Reading> readings{
        {"nothing printed", {}, {std::nullopt, "", 0}},
        {"never set", {{"private_dns_mode", printed("null")}, {"private_dns_specifier", printed("null")}, {"getprop", printed("30")}},
         {"null", "", 30}},
        {"CR LF and a word for the level", {{"private_dns_mode", printed("hostname\r\n")}, {"private_dns_specifier", kAdGuardHost},
                                            {"getprop", printed("thirty")}},
         {"hostname", "dns.adguard-dns.com", 0}},
    };
    for (const Reading &r : readings) {
        ScriptedSession s(r.script);
        QCOMPARE(await(AdBlock::read(s.session)).value, std::optional(r.expected));
        compareRecord(r.name, s, readDns);
    }
    QVERIFY(AdBlock::isOn({"hostname", "dns.adguard-dns.com", 30}));
    QVERIFY(!AdBlock::isOn({"opportunistic", "dns.adguard-dns.com", 30}));
}

void FeatureDecisionsTest::quizScreensaver()
{
    const Run enable = outcomeOf<Result<QuizScreensaver::State>>(QuizScreensaver::enable);
    const QList<Case> cases{
        {"taken", {{"get secure screensaver_enabled", printed("1")}, {"get secure screensaver_components", printed("com.tv.brevant/.StudyDream")}},
         true, "屏保已开启：电视闲置后自动出题", calls(getSaverDefault, keepQuizSaver, quizSaverOn, readSaver)},
        {"the vendor put its own back", {{"get secure screensaver_enabled", printed("1")},
                                         {"get secure screensaver_components", printed("com.ticara.screensaver/.FlipClockDream")}},
         false, "屏保设置没生效，部分电视会把屏保换成自己的。", calls(getSaverDefault, keepQuizSaver, quizSaverOn, readSaver)},
        {"left off", {{"get secure screensaver_enabled", printed("0")}, {"get secure screensaver_components", printed("com.tv.brevant/.StudyDream")}},
         false, "屏保设置没生效，部分电视会把屏保换成自己的。", calls(getSaverDefault, keepQuizSaver, quizSaverOn, readSaver)},
    };
    for (const Case &c : cases)
        check(c, enable);
    // Off leaves the TV's screensaver named as it is.
    check({"disable", {}, true, "屏保已关闭", calls(getSaverOn, saverOff, readSaver)},
          outcomeOf<Result<QuizScreensaver::State>>(QuizScreensaver::disable));
}

void FeatureDecisionsTest::studyAppInstall()
{
    const QString longTail = QString(700, QLatin1Char('x'));
    const QList<Case> cases{
        {"installed", {{"install -r -d", printed("Performing Streamed Install\nSuccess")}, {"dumpsys package", printed("    versionName=6.2")}},
         true, "安装成功", calls(installBrevant, brevantVersion, openBrevant)},
        {"another signer's copy", {{"install -r -d", adbError("adb: failed to install: Failure [INSTALL_FAILED_UPDATE_INCOMPATIBLE: ...]")}},
         false, "电视上装的是别的签名的旧版本，和这个包冲突。\n用「卸载」清掉旧版再装。", {installBrevant}},
        {"signatures in words", {{"install -r -d", adbError("Failure: signatures do not match")}},
         false, "电视上装的是别的签名的旧版本，和这个包冲突。\n用「卸载」清掉旧版再装。", {installBrevant}},
        {"an unknown refusal is quoted in one short line", {{"install -r -d", adbError("Failure " + longTail)}},
         false, "安装失败：\n电视回答：Failure " + longTail.left(60) + "…", {installBrevant}},
    };
    for (const Case &c : cases)
        check(c, [](TvSession tv) -> QCoro::Task<Outcome> {
            const Result<AppOnTv> installed = co_await StudyApp::install(tv, QStringLiteral("/res/Brevant.apk"));
            co_return installed.outcome;
        });
    check({"package missing", {}, false, "安装包丢失（App 内 Brevant.apk 不存在）", {}},
          [](TvSession tv) -> QCoro::Task<Outcome> {
              const Result<AppOnTv> installed = co_await StudyApp::install(tv, std::nullopt);
              co_return installed.outcome;
          });

    ScriptedSession s({{"install -r -d", printed("Success")}, {"dumpsys package", printed("versionName=6.2\nversionName=6.0")}});
    QCOMPARE(await(StudyApp::install(s.session, QStringLiteral("/res/Brevant.apk"))).value, std::optional(AppOnTv::present("6.2")));
    compareRecord("two versions listed", s, calls(installBrevant, brevantVersion, openBrevant));
}

void FeatureDecisionsTest::studyAppSetup()
{
    const Run setup = outcomeOf<Result<bool>>(StudyApp::applySetup);
    const CmdResult brevantHome = printed("priority=0 preferredOrder=0 match=0x108000 specificIndex=-1 isDefault=true\n"
                                          "com.tv.brevant/.MainActivity");
    const CmdResult googleHome = printed("priority=0 preferredOrder=0 match=0x108000 specificIndex=-1 isDefault=true\n"
                                         "com.google.android.apps.tv.launcherx/.home.HomeActivity");
    // What the TV had is kept and its home screen asked; then each setting,
    // Brevant opened, and the home screen asked again.
    const QStringList everyStep = calls(keepSetup, askHome, setHome, stayAwake, saverOff, stayOnPlugged, powerStayOn, openBrevant, askHome);
    check({"every step took", {{"resolve-activity", brevantHome}}, true, "设置完成", everyStep}, setup);
    // Google TV says Success and keeps its own home screen.
    check({"launcher keeps the home screen", {{"resolve-activity", googleHome}}, false,
           "电视没有让 Brevant 当桌面：现在按主页键打开的还是 com.google.android.apps.tv.launcherx/.home.HomeActivity。…",
           everyStep},
          setup);
    // A TV that cannot say which activity is home is not held against the setup.
    check({"home cannot be asked", {{"resolve-activity", CmdResult{QString(), "Unknown command: resolve-activity", 255}}}, true,
           "设置完成", everyStep},
          setup);

    // Vendor launchers and the home role of newer Android refuse the package
    // manager's command: the home role is asked, and the read-back decides.
    const CmdResult refusedHome{QString(), "Error: Failed to set default home.", 255};
    const QStringList bothWays =
        calls(keepSetup, askHome, setHome, takeHomeRole, stayAwake, saverOff, stayOnPlugged, powerStayOn, openBrevant, askHome);
    check({"refused, taken by the home role", {{"set-home-activity", refusedHome}, {"resolve-activity", brevantHome}}, true,
           "设置完成", bothWays},
          setup);
    const QString ownLaunchersOnly = "这台电视只让它自己的桌面当主屏幕，Brevant 当不了桌面。\n"
                                     "孩子按主页键会回到电视自己的桌面；从 Brevant 里打开的节目照样要先做题。";
    const CmdResult refusedRole{QString(), "java.lang.SecurityException: role HOME", 255};
    check({"refused both ways", {{"set-home-activity", refusedHome}, {"add-role-holder", refusedRole}, {"resolve-activity", googleHome}},
           false, ownLaunchersOnly, bothWays},
          setup);
    // Refused both ways, and the TV cannot say which is home: nothing says it took.
    check({"refused both ways, home not known",
           {{"set-home-activity", refusedHome},
            {"add-role-holder", refusedRole},
            {"resolve-activity", CmdResult{QString(), "Unknown command: resolve-activity", 255}}},
           false, ownLaunchersOnly, bothWays},
          setup);

    // A step the parent stopped, or one that never reached the TV, is not one
    // the TV refused; nothing after it is sent.
    CmdResult stopped;
    stopped.stopped = true;
    stopped.err = "已取消";
    const QList<std::pair<const char *, CmdResult>> cut{
        {"取消", stopped}, {"the TV went away", adbError("error: device offline")}};
    for (const auto &[name, answer] : cut) {
        IsolatedApp app;
        ScriptedSession s({{"screensaver_enabled 0", answer}, {"resolve-activity", brevantHome}});
        const Result<bool> result = await(StudyApp::applySetup(s.session));
        const QString context = QString(name) + "\n" + s.tv->calls.join('\n') + "\n" + s.tv->logs.join('\n');
        QVERIFY2(!result.outcome.ok, qPrintable(context));
        QCOMPARE(result.outcome.cancelled, answer.stopped);
        QVERIFY2(answer.stopped ? result.outcome.message == "已取消" : result.outcome.message.startsWith("设置没做完："),
                 qPrintable(result.outcome.message));
        QVERIFY2(!context.contains("电视没有接受"), qPrintable(context));
        compareRecord(name, s, calls(keepSetup, askHome, setHome, stayAwake, saverOff));
    }
    // An old TV has neither command; its other settings still go on, each named when refused.
    {
        IsolatedApp app;
        ScriptedSession old({{"set-home-activity", CmdResult{QString(), "Unknown command: set-home-activity", 255}},
                             {"cmd role", CmdResult{QString(), "cmd: Can't find service: role", 255}},
                             {"stay_on_while_plugged_in", CmdResult{QString(), "java.lang.SecurityException: not allowed", 1}}});
        const Result<bool> result = await(StudyApp::applySetup(old.session));
        QVERIFY(!result.outcome.ok);
        QVERIFY2(result.outcome.message.startsWith("电视没有接受这些设置：插电常亮\n电视的系统不允许电脑这样做"),
                 qPrintable(result.outcome.message));
        compareRecord("an old TV", old, bothWays);
        QVERIFY(old.tv->logs.contains("warn:电视没有接受这些设置：插电常亮"));
    }

    IsolatedApp app;
    ScriptedSession google({{"resolve-activity", googleHome}});
    QCOMPARE(await(StudyApp::applySetup(google.session)).value, std::optional(false));
    compareRecord("Google TV", google, everyStep);
}

void FeatureDecisionsTest::flipClock()
{
    const QList<Case> installCases{
        {"installed", {{"install -r -d", printed("Success")}}, true, "翻页时钟已安装", calls(installClock, clockVersion, clockService)},
        {"refused", {{"install -r -d", adbError("Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]")}}, false,
         "安装失败：\n电视的存储空间不够了。删掉一些不用的应用或文件后再装。", {installClock}},
        {"built for an old Android",
         {{"install -r -d", adbError("adb: failed to install /res/TicaraClock.apk: Failure [INSTALL_FAILED_DEPRECATED_SDK_VERSION: "
                                     "App package must target at least SDK version 23, but found 22]")}},
         false, "安装失败：\n这个应用的安装包太旧了：它是给老版本安卓做的…", {installClock}},
        {"the package file gone from this computer",
         {{"install -r -d", adbError("adb: failed to stat /res/TicaraClock.apk: No such file or directory")}}, false,
         "安装失败：\n这台电脑上找不到要发给电视的文件…", {installClock}},
    };
    for (const Case &c : installCases)
        check(c, [](TvSession tv) -> QCoro::Task<Outcome> {
            const Result<FlipClock::State> change = co_await FlipClock::install(tv, QStringLiteral("/res/TicaraClock.apk"));
            co_return change.outcome;
        });
    check({"package missing", {}, false, "翻页时钟安装包丢失", {}}, [](TvSession tv) -> QCoro::Task<Outcome> {
        const Result<FlipClock::State> change = co_await FlipClock::install(tv, std::nullopt);
        co_return change.outcome;
    });

    // The overlay: the TV's permission to draw over other apps first, then the
    // clock's activity, and its service only once that activity is in front.
    const ScriptedTv::Rule inFront{"grep ResumedActivity",
                                   printed("  ResumedActivity: ActivityRecord{7c1d2e u0 "
                                           "com.ticara.screensaver/.FlipClockDream$MainActivity t12}")};
    const ScriptedTv::Rule serviceStarts{"am startservice", printed("Starting service: Intent { cmp=com.ticara.screensaver/.OverlayClockService }")};
    const auto refusedWith = [](const QString &err) { return CmdResult{QString(), err, 255}; };
    const QString failed = "启动时钟失败：";
    const QString noOverlay = failed + "电视没有允许翻页时钟显示在其他画面上层。";
    const QStringList shownInFront = calls(allowOverlay, openClock, frontCheck, startOverlay);
    ScopedKnob frontWait(FlipClock::frontWaitMs(), 300);
    ScopedKnob frontPoll(FlipClock::frontPollMs(), 20);
    const QList<Case> overlayCases{
        {"shown", {inFront, serviceStarts}, true, "翻页时钟已显示在电视上", shownInFront},
        {"in front at the third look",
         {{"grep ResumedActivity", printed("  ResumedActivity: ActivityRecord{1 u0 com.google.android.tvlauncher/.MainActivity t2}"),
           {printed(""), inFront.answer}},
          serviceStarts},
         true, "翻页时钟已显示在电视上", calls(allowOverlay, openClock, frontCheck, frontCheck, frontCheck, startOverlay)},
        {"op unknown", {{"appops set", refusedWith("Error: Unknown operation string: SYSTEM_ALERT_WINDOW")}}, false,
         noOverlay + "这台电视的系统没有要打开的这项应用权限…", {allowOverlay}},
        {"appops locked",
         {{"appops set", refusedWith("Exception occurred while executing 'set':\njava.lang.SecurityException: uid 2000 does not "
                                     "have android.permission.MANAGE_APP_OPS_MODES.")}},
         false, noOverlay + "这台电视不让电脑替应用打开权限…", {allowOverlay}},
        {"no clock", {{"am start -n", CmdResult{"Starting: Intent { cmp=x }", "Error type 3\nError: Activity class {x} does not exist.", 0}}},
         false, failed + "电视上找不到要打开的界面…", calls(allowOverlay, openClock)},
        {"service missing", {inFront, {"am startservice", printed("Error: Not found; no service started.")}}, false,
         failed + "电视上找不到这个应用的后台服务：应用可能没装好，或版本太旧。重新安装后再试。", shownInFront},
        {"in the background", {inFront, {"am startservice", refusedWith("Error: app is in background uid null")}}, false,
         failed + "电视不让这个应用在后台启动…", shownInFront},
        {"in the background, its record",
         {inFront, {"am startservice", refusedWith("Error: app is in background uid UidRecord{e6adf73 u0a294 CAC  bg:+15m26s630ms "
                                                   "idle change:idle procs:1 seq(0,0,0)}")}},
         false, failed + "电视不让这个应用在后台启动…", shownInFront},
        {"not exported", {inFront, {"am startservice", refusedWith("Error: Requires permission not exported from uid 10123")}},
         false, failed + "这个应用不让电脑启动它的后台服务…", shownInFront},
        {"needs a permission",
         {inFront, {"am startservice", refusedWith("Error: Requires permission android.permission.WRITE_SECURE_SETTINGS")}}, false,
         failed + "电视要求一项电脑没有的系统权限才肯启动它…", shownInFront},
    };
    for (const Case &c : overlayCases)
        check(c, FlipClock::startOverlay);
    {
        // Looked at once, then once more after a poll longer than the wait:
        // two looks, and the wait rounded up to whole seconds in the message.
        ScopedKnob slowPoll(FlipClock::frontPollMs(), 1000);
        check({"never in front", {}, false, failed + "翻页时钟的界面没有出现在电视上（等了 1 秒）…",
               calls(allowOverlay, openClock, frontCheck, frontCheck)},
              FlipClock::startOverlay);
    }

    // As the screensaver it counts only when the TV names the clock's dream
    // and has the clock: a dream of an app that is not there is no screensaver.
    const Run asScreensaver = outcomeOf<Result<QuizScreensaver::State>>(FlipClock::setAsScreensaver);
    const ScriptedTv::Rule clockThere{"dumpsys package com.ticara", printed("versionName=1.4")};
    const QString noClock = "电视上没有翻页时钟，屏保没有改。先装好翻页时钟，再把它设成屏保。";
    check({"clock taken", {clockThere, {"get secure screensaver_enabled", printed("1")},
                           {"get secure screensaver_components", printed("com.ticara.screensaver/.FlipClockDream")}},
           true, "已把翻页时钟设为系统屏保", calls(clockVersion, getSaverDefault, keepClockSaver, clockSaverOn, readSaver, clockVersion)},
          asScreensaver);
    check({"on, but still the quiz", {clockThere, {"get secure screensaver_enabled", printed("1")},
                                      {"get secure screensaver_components", printed("com.tv.brevant/.StudyDream")}},
           false, "翻页时钟屏保没生效，部分电视会把屏保换成自己的。", calls(clockVersion, getSaverDefault, keepClockSaver, clockSaverOn, readSaver)},
          asScreensaver);
    // Google TV shows the screensaver named in screensaver_default_component:
    // where the TV has it, both are written and both must name the clock.
    const QString dreamx = "com.google.android.apps.tv.dreamx/.service.Backdrop";
    check({"Google TV: both name the clock",
           {clockThere, {"get secure screensaver_enabled", printed("1")},
            {"get secure screensaver_components", printed("com.ticara.screensaver/.FlipClockDream")},
            // asked, kept, read back
            {"get secure screensaver_default_component", printed(dreamx),
             {printed(dreamx), printed("com.ticara.screensaver/.FlipClockDream")}}},
           true, "已把翻页时钟设为系统屏保",
           calls(clockVersion, getSaverDefault, keepGoogleClockSaver, googleClockSaverOn, readSaver, clockVersion)},
          asScreensaver);
    check({"Google TV kept its own",
           {clockThere, {"get secure screensaver_enabled", printed("1")},
            {"get secure screensaver_components", printed("com.ticara.screensaver/.FlipClockDream")},
            {"get secure screensaver_default_component", printed(dreamx)}},
           false, "翻页时钟屏保没生效，部分电视会把屏保换成自己的。",
           calls(clockVersion, getSaverDefault, keepGoogleClockSaver, googleClockSaverOn, readSaver)},
          asScreensaver);
    check({"a TV without the second setting", {clockThere, {"get secure screensaver_enabled", printed("1")},
                                               {"get secure screensaver_components", printed("com.ticara.screensaver/.FlipClockDream")},
                                               {"get secure screensaver_default_component", printed("null")}},
           true, "已把翻页时钟设为系统屏保", calls(clockVersion, getSaverDefault, keepClockSaver, clockSaverOn, readSaver, clockVersion)},
          asScreensaver);
    check({"no clock on the TV", {{"get secure screensaver_enabled", printed("1")},
                                  {"get secure screensaver_components", printed("com.ticara.screensaver/.FlipClockDream")}},
           false, noClock, {clockVersion}},
          asScreensaver);
    check({"the clock gone by the read-back",
           {{"dumpsys package com.ticara", printed("versionName=1.4"), {printed("")}},
            {"get secure screensaver_enabled", printed("1")},
            {"get secure screensaver_components", printed("com.ticara.screensaver/.FlipClockDream")}},
           false, noClock, calls(clockVersion, getSaverDefault, keepClockSaver, clockSaverOn, readSaver, clockVersion)},
          asScreensaver);

    ScriptedSession s({{"dumpsys package", printed("versionName=1.4")}, {"grep OverlayClockService", printed("  * ServiceRecord{…}")}});
    QCOMPARE(await(FlipClock::read(s.session)).value, std::optional(FlipClock::State{AppOnTv::present("1.4"), true}));
    compareRecord("read", s, calls(clockVersion, clockService));
    ScriptedSession none;
    QCOMPARE(await(FlipClock::read(none.session)).value, std::optional(FlipClock::State{AppOnTv::absent(), false}));
    compareRecord("read, nothing there", none, calls(clockVersion, clockService));
}

void FeatureDecisionsTest::music()
{
    ScriptedSession s({{"push /songs/b.mp3", adbError("adb: error: failed to copy")},
                       {"ls -1", printed("a.mp3\r\nc.mp3\r\n")}});
    const QList<QUrl> songs{QUrl::fromLocalFile("/songs/a.mp3"), QUrl::fromLocalFile("/songs/b.mp3")};
    const Result<QStringList> pushed = await(TvMusic::push(s.session, songs));
    QCOMPARE(pushed.outcome.message, QString("已推送 1 首"));
    QCOMPARE(pushed.value, QStringList({"a.mp3", "c.mp3"}));
    QCOMPARE(s.tv->logs.size(), 2);
    QCOMPARE(s.tv->logs.first(), QString("ok:已推送：a.mp3"));
    QVERIFY2(s.tv->logs.last().startsWith("error:推送失败：b.mp3（"), qPrintable(s.tv->logs.last()));
    QCOMPARE(s.tv->details, QStringList({"adb: error: failed to copy"}));
    QCOMPARE(s.tv->busyLines, QStringList({"正在推送 a.mp3…", "正在推送 b.mp3…", ""}));
    compareRecord("push", s, calls("shell mkdir -p " + musicFolder, "push /songs/a.mp3 " + musicFolder + "/a.mp3",
                                   "push /songs/b.mp3 " + musicFolder + "/b.mp3", listMusic));

    check({"player refused", {{"MusicActivity", printed("Error: Activity class {com.tv.brevant/.MusicActivity} does not exist.")}},
           false, "启动播放器失败：…", {openPlayer}},
          TvMusic::play);
    check({"player started", {}, true, "电视开始播放音乐", {openPlayer}}, TvMusic::play);
}

void FeatureDecisionsTest::configPush()
{
    StudyConfig config;
    const QList<Case> cases{
        {"delivered", {{"dumpsys package", printed("versionName=6.2")}, {"am broadcast", printed("Broadcasting: Intent\nBroadcast completed: result=0")}},
         true, "已推送到电视，回电视就能看到新题目", calls(brevantVersion, pushConfig(config.jsonString()), openBrevant)},
        {"Brevant missing", {{"dumpsys package", CmdResult{QString(), QString(), 1}}}, false,
         "推送失败：\n电视上没有装 Brevant，先点「一键安装」装好再推送。", {brevantVersion}},
        // A TV that could not be asked is not taken as having no Brevant: the broadcast decides.
        {"lookup unanswered", {{"dumpsys package", adbError("error: closed")}, {"am broadcast", adbError("error: closed")}}, false,
         "推送失败：\n电视中途断开了调试连接（电视可能刚重启，或关掉了调试）。点「连接」重新连上再试。",
         calls(brevantVersion, pushConfig(config.jsonString()))},
    };
    for (const Case &c : cases)
        check(c, [config](TvSession tv) { return ConfigPush::push(tv, config); });
}

// Every change fails the same way on a TV that adb cannot reach, that does not
// answer in time, or whose tool says "Error" while exiting 0.
void FeatureDecisionsTest::failuresAreNotSuccesses()
{
    const CmdResult offline = adbError("error: device offline");
    CmdResult late{QString(), QString(), 15, true};
    late.limitSeconds = 25;
    const CmdResult amError = printed("Starting: Intent { cmp=com.tv.brevant/.MusicActivity }\n"
                                      "Error type 3\nError: Activity class {com.tv.brevant/.MusicActivity} does not exist.");
    struct Op {
        const char *name;
        Run run;
        QString failurePrefix;
        QStringList calls; // on a TV that answers nothing
    };
    const QList<Op> ops{
        {"enable ad block", [](TvSession tv) -> QCoro::Task<Outcome> {
             const Result<AdBlock::State> c = co_await AdBlock::enable(tv, 30, QStringLiteral("dns.adguard-dns.com"));
             co_return c.outcome;
         }, "开启广告拦截失败：", readDns},
        // What the TV has is kept before anything is written: unanswered, nothing is.
        {"disable ad block", outcomeOf<Result<AdBlock::State>>(AdBlock::disable), "关闭广告拦截失败：", keepDns},
        {"enable screensaver", outcomeOf<Result<QuizScreensaver::State>>(QuizScreensaver::enable), "开启屏保失败：",
         {getSaverDefault}},
        {"disable screensaver", outcomeOf<Result<QuizScreensaver::State>>(QuizScreensaver::disable), "关闭屏保失败：",
         {getSaverOn}},
        {"clock as screensaver", outcomeOf<Result<QuizScreensaver::State>>(FlipClock::setAsScreensaver), "设置翻页时钟屏保失败：",
         {clockVersion}},
        {"stop overlay", FlipClock::stopOverlay, "关闭时钟失败：", {stopOverlay}},
        {"uninstall clock", outcomeOf<Result<FlipClock::State>>(FlipClock::uninstall), "卸载翻页时钟失败：",
         calls("uninstall com.ticara.screensaver", clockVersion, clockService)},
        {"uninstall Brevant", [](TvSession tv) -> QCoro::Task<Outcome> {
             const Result<AppOnTv> r = co_await StudyApp::uninstall(tv);
             co_return r.outcome;
         }, "卸载失败：", calls("uninstall com.tv.brevant", brevantVersion)},
        {"launch", StudyApp::launch, "打开 Brevant 失败：", {openBrevant}},
        {"play", TvMusic::play, "启动播放器失败：", {openPlayer}},
        {"stop music", TvMusic::stop, "停止音乐失败：", {openBrevant}}, // the quiz in front stops the player
        {"clear music", [](TvSession tv) -> QCoro::Task<Outcome> {
             const Result<QStringList> c = co_await TvMusic::clear(tv);
             co_return c.outcome;
         }, "清空音乐失败：", calls("shell rm -f " + musicFolder + "/*", listMusic)},
        {"reset questions", ConfigPush::clear, "恢复默认出题失败：",
         {pushConfig(QStringLiteral(R"({"version":1,"mode":"addsub100","questions":[]})"))}},
    };
    for (const Op &op : ops) {
        check({op.name, {{"", offline}}, false, op.failurePrefix + "电视和电脑的连接断了（电视显示离线）。唤醒电视，等它连上网后点「连接」再试。", op.calls}, op.run);
        check({op.name, {{"", late}}, false, op.failurePrefix + "超时（25 秒没回应）", op.calls}, op.run);
    }
    check({"am says Error and exits 0", {{"MusicActivity", amError}}, false, "启动播放器失败：…", {openPlayer}}, TvMusic::play);
    check({"overlay start offline", {{"", offline}}, false, "启动时钟失败：电视和电脑的连接断了（电视显示离线）。唤醒电视，等它连上网后点「连接」再试。", {allowOverlay}},
          FlipClock::startOverlay);
    // A service that was not running counts as stopped.
    check({"overlay already gone", {{"stopservice", CmdResult{"Stopping service: Intent { cmp=com.ticara.screensaver/.OverlayClockService }\n"
                                                               "Service not stopped: was not running.", QString(), 255}}},
           true, "翻页时钟已关闭", {stopOverlay}},
          FlipClock::stopOverlay);
}

void FeatureDecisionsTest::failedReadsChangeNothing()
{
    const CmdResult offline = adbError("error: device offline");
    ScriptedSession s({{"", offline}});
    QVERIFY(!await(AdBlock::read(s.session)).value);
    QVERIFY(!await(QuizScreensaver::read(s.session)).value);
    QVERIFY(!await(FlipClock::read(s.session)).value);
    QVERIFY(!await(StudyApp::readVersion(s.session)).value);
    QVERIFY(!await(TvMusic::list(s.session)).value);
    compareRecord("offline", s, calls(readDns, readSaver, clockVersion, clockService, brevantVersion, listMusic));
    // "1" in an error is no screensaver that is on.
    ScriptedSession odd({{"screensaver_enabled", adbError("error: device 'tv:5551' not found")}});
    QVERIFY(!await(QuizScreensaver::read(odd.session)).value);
    compareRecord("not found", odd, readSaver);
    // A folder not made yet is an empty list, not a failure.
    ScriptedSession fresh({{"ls -1", CmdResult{QString(), QString(), 1}}});
    QCOMPARE(await(TvMusic::list(fresh.session)).value, std::optional(QStringList()));
    compareRecord("no folder", fresh, {listMusic});
}

QTEST_GUILESS_MAIN(FeatureDecisionsTest)
#include "tst_feature_decisions.moc"
