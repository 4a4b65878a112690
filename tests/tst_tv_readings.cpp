// What the TV prints, read into values: captured outputs of real TVs and
// adb clients, one table per reader; and what the parent is told when a
// command failed (answers not among the captured samples in tests/fixtures).
#include <QRegularExpression>
#include <QTest>

#include "core/TextUtil.h"
#include "tvlink/AdbAnswers.h"
#include "tvlink/PlainWords.h"
#include "tvlink/TvReadings.h"

using namespace TvReadings;
using PlainWords::Tv;

Q_DECLARE_METATYPE(CmdResult)
Q_DECLARE_METATYPE(PlainWords::Tv)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
CmdResult said(QString out, QString err, int code)
{
    CmdResult r;
    r.out = std::move(out);
    r.err = std::move(err);
    r.code = code;
    return r;
}
}

class TvReadingsTest : public QObject {
    Q_OBJECT
private slots:
    void versions();
    void installAnswers();
    void installRefusalsExplained();
    void settings();
    void mdnsLines();
    void activityInFront_data();
    void activityInFront();
    void failuresInPlainWords_data();
    void failuresInPlainWords();
    void unknownAnswersShownSafely();
};

void TvReadingsTest::versions()
{
    const QList<std::pair<QString, std::optional<QString>>> table{
        {"    versionName=2.3.1\n", "2.3.1"},
        // An updated system app lists its update first, then the factory copy.
        {"    versionName=6.2\n    versionName=5.0\n", "6.2"},
        {"    versionName=\n", ""},
        {"", std::nullopt},
        {"Unable to find package: com.tv.brevant\n", std::nullopt},
    };
    for (const auto &[output, expected] : table)
        QCOMPARE(versionName(output), expected);
}

void TvReadingsTest::installAnswers()
{
    const QList<std::pair<QString, InstallAnswer>> table{
        {"Performing Streamed Install\nSuccess", InstallAnswer::success},
        {"adb: failed to install Brevant.apk: Failure [INSTALL_FAILED_UPDATE_INCOMPATIBLE: Package com.tv.brevant "
         "signatures do not match previously installed version; ignoring!]",
         InstallAnswer::signatureConflict},
        {"Failure [INSTALL_PARSE_FAILED_NO_CERTIFICATES: signatures do not match]", InstallAnswer::signatureConflict},
        {"adb: failed to install Brevant.apk: Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]", InstallAnswer::failed},
        {"error: device offline", InstallAnswer::failed},
        {"", InstallAnswer::failed},
    };
    for (const auto &[text, expected] : table)
        QCOMPARE(installAnswer(text), expected);
}

void TvReadingsTest::installRefusalsExplained()
{
    // Captured refusals of real TVs: each gets its hint, after the alert's lead; adb's words stay in the run log.
    const QList<std::pair<QString, QString>> table{
        {"adb: failed to install Brevant.apk: Failure [INSTALL_FAILED_VERIFICATION_FAILURE]", "TCL"},
        {"Failure [INSTALL_FAILED_USER_RESTRICTED: Install canceled by user]", "USB 安装"},
        {"Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]", "存储空间"},
        {"Failure [INSTALL_FAILED_UPDATE_INCOMPATIBLE: Package com.tv.brevant signatures do not match]", "先把它卸载"},
        {"Failure [INSTALL_FAILED_VERSION_DOWNGRADE]", "不能降级"},
        {"Failure [INSTALL_FAILED_OLDER_SDK: Requires newer sdk version #26 (current version is #23)]", "安卓版本太旧"},
        {"Failure [INSTALL_FAILED_NO_MATCHING_ABIS: Failed to extract native libraries, res=-113]", "处理器"},
        {"Failure [INSTALL_PARSE_FAILED_NO_CERTIFICATES: Failed to collect certificates]", "坏的或不完整"},
        // Android 14 refuses apps that target Android 5.1 or older: the package is too old, not the TV.
        {"adb: failed to install Brevant.apk: Failure [INSTALL_FAILED_DEPRECATED_SDK_VERSION: App package must target at "
         "least SDK version 23, but found 22]",
         "安装包太旧"},
        {"Failure [INSTALL_FAILED_INVALID_APK: Full install must include a base package]", "缺了主体"},
    };
    for (const auto &[answer, words] : table) {
        const auto hint = installHint(answer);
        QVERIFY2(hint && hint->contains(words), qPrintable(answer));
        QCOMPARE(installFailureText("Performing Streamed Install\n" + answer, 600), "安装失败：\n" + *hint);
        QVERIFY2(!hint->contains("重启电视"), qPrintable(*hint)); // a restart cannot help any of these
    }
    // Another INSTALL_FAILED_INVALID_APK is no missing base.
    QVERIFY(!installHint("Failure [INSTALL_FAILED_INVALID_APK: Split null was defined multiple times]"));
    QVERIFY(!installHint("error: device offline"));
    QCOMPARE(installFailureText("error: device offline", 600), "安装失败：\n" + PlainWords::tvAnswer(QString("error: device offline")));
    // A refusal the app has no hint for still names its code, and never the progress line.
    const QString unknownCode = installFailureText("Performing Streamed Install\nFailure [INSTALL_FAILED_ABORTED: User rejected permissions]", 600);
    QVERIFY2(unknownCode.startsWith("安装失败：\n电视拒绝安装（INSTALL_FAILED_ABORTED）") && !unknownCode.contains("Performing"),
             qPrintable(unknownCode));
}

void TvReadingsTest::settings()
{
    QCOMPARE(settingValue("null"), QString());
    QCOMPARE(settingValue("com.tv.brevant/.StudyDream"), QString("com.tv.brevant/.StudyDream"));
    QCOMPARE(dnsMode(""), std::optional<QString>());
    QCOMPARE(dnsMode("off"), std::optional<QString>("off"));
    QCOMPARE(dnsMode("null"), std::optional<QString>("null"));
    QVERIFY(adBlockActive("hostname", "dns.adguard-dns.com"));
    QVERIFY(!adBlockActive("hostname", "dns.google"));
    QVERIFY(!adBlockActive("opportunistic", "dns.adguard-dns.com"));
    QVERIFY(screensaverEnabled("1"));
    QVERIFY(!screensaverEnabled("0"));
    QVERIFY(!screensaverEnabled("null"));
    QCOMPARE(sdkLevel("30"), 30);
    QCOMPARE(sdkLevel("error: closed"), 0);
    QVERIFY(broadcastCompleted("Broadcasting: Intent { flg=0x20 cmp=com.tv.brevant/.ConfigReceiver (has extras) }\n"
                               "Broadcast completed: result=0"));
    QCOMPARE(homeActivity("priority=0 preferredOrder=0 match=0x108000 specificIndex=-1 isDefault=true\n"
                          "com.google.android.apps.tv.launcherx/.home.HomeActivity\n"),
             std::optional<QString>("com.google.android.apps.tv.launcherx/.home.HomeActivity"));
    QCOMPARE(homeActivity("No activity found\n"), std::nullopt);
    // Two launchers and none preferred: the TV would ask, no launcher is the home screen.
    const QString chooser = "priority=0 preferredOrder=0 match=0x0 specificIndex=-1 isDefault=false\n"
                            "android/com.android.internal.app.ResolverActivity\n";
    QCOMPARE(homeActivity(chooser), std::nullopt);
    QVERIFY(homeIsChooser(chooser));
    QCOMPARE(homeActivity("android/com.android.internal.app.ResolverActivity"), std::nullopt);
    QVERIFY(!homeIsChooser("priority=0 preferredOrder=0 match=0x108000 specificIndex=-1 isDefault=true\n"
                           "com.google.android.apps.tv.launcherx/.home.HomeActivity\n"));
    QVERIFY(!broadcastCompleted("Exception occurred while executing 'broadcast':"));
    QVERIFY(overlayServiceListed("  * ServiceRecord{5a1b2c u0 com.ticara.screensaver/.OverlayClockService}\n"));
    QVERIFY(!overlayServiceListed(""));
    // Where the TV has screensaver_default_component (Google TV), that one is in use.
    QCOMPARE(screensaverInUse("com.tv.brevant/.StudyDream", ""), QString("com.tv.brevant/.StudyDream"));
    QCOMPARE(screensaverInUse("com.tv.brevant/.StudyDream", "com.google.android.apps.tv.dreamx/.service.Backdrop"),
             QString("com.google.android.apps.tv.dreamx/.service.Backdrop"));
    QCOMPARE(screensaverInUse("", "com.tv.brevant/.StudyDream"), QString("com.tv.brevant/.StudyDream"));
}

// The activity in front, as `dumpsys activity activities | grep ResumedActivity`
// prints it: Android 10 and later name it twice, older ones once.
void TvReadingsTest::activityInFront_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<std::optional<QString>>("front");
    QTest::addColumn<bool>("clock"); // the flip clock's activity is in front

    const QString clock = "com.ticara.screensaver/.FlipClockDream$MainActivity";
    QTest::newRow("Android 10+") << "    topResumedActivity=ActivityRecord{7c1d2e u0 " + clock + " t12}\n  ResumedActivity: ActivityRecord{7c1d2e u0 "
                                        + clock + " t12}\n"
                                 << std::optional(clock) << true;
    QTest::newRow("older: mResumedActivity") << "    mResumedActivity: ActivityRecord{1e44eb8 u0 " + clock + " t653}\n"
                                             << std::optional(clock) << true;
    QTest::newRow("Android 4.1: no user") << "  mResumedActivity: ActivityRecord{413cf978 com.android.launcher/com.android.launcher2.Launcher}\n"
                                          << std::optional<QString>("com.android.launcher/com.android.launcher2.Launcher") << false;
    QTest::newRow("full name") << "  ResumedActivity: ActivityRecord{1 u0 com.ticara.screensaver/"
                                  "com.ticara.screensaver.FlipClockDream$MainActivity t3}\n"
                               << std::optional<QString>("com.ticara.screensaver/com.ticara.screensaver.FlipClockDream$MainActivity") << true;
    QTest::newRow("record closed at the name") << "    topResumedActivity=ActivityRecord{340e8b5 u0 io.seika.evidence/.MainActivity} t293}\n"
                                               << std::optional<QString>("io.seika.evidence/.MainActivity") << false;
    QTest::newRow("the launcher in front") << "  ResumedActivity: ActivityRecord{9 u0 com.google.android.apps.tv.launcherx/.home.HomeActivity t2}\n"
                                           << std::optional<QString>("com.google.android.apps.tv.launcherx/.home.HomeActivity") << false;
    QTest::newRow("another activity of the clock") << "  ResumedActivity: ActivityRecord{9 u0 com.ticara.screensaver/.Settings t4}\n"
                                                   << std::optional<QString>("com.ticara.screensaver/.Settings") << false;
    QTest::newRow("nothing resumed (asleep)") << "" << std::optional<QString>() << false;
    QTest::newRow("not a record") << "  mResumedActivity: null\n  ResumedActivity: ActivityRecord{ u0 }\n" << std::optional<QString>() << false;
}

void TvReadingsTest::activityInFront()
{
    QFETCH(QString, output);
    QFETCH(std::optional<QString>, front);
    QFETCH(bool, clock);
    QCOMPARE(resumedActivity(output), front);
    QCOMPARE(TvReadings::activityInFront(output, "com.ticara.screensaver/com.ticara.screensaver.FlipClockDream$MainActivity"), clock);
}

void TvReadingsTest::mdnsLines()
{
    // platform-tools 30 and later
    const QString newer = "List of discovered mdns services\n"
                          "adb-1a2b3c4d-XyZ12q\t_adb-tls-connect._tcp.\t192.168.1.20:37891\n"
                          "Living Room TV\t_adb._tcp\t192.168.1.21:5555\n"
                          "printer\t_ipp._tcp.\t192.168.1.30:631\n\n";
    QCOMPARE(mdnsServices(newer), QStringList({"adb-1a2b3c4d-XyZ12q  _adb-tls-connect._tcp.  192.168.1.20:37891",
                                                "Living Room TV  _adb._tcp  192.168.1.21:5555"}));
    QVERIFY(mdnsServices("List of discovered mdns services\n").isEmpty());
    QVERIFY(mdnsServices("").isEmpty()); // Debian's adb 29: "unknown command mdns" on stderr only
}

// Failures the captured samples do not hold, each in the parent's words; the
// verdicts that decide with them say the same.
void TvReadingsTest::failuresInPlainWords_data()
{
    QTest::addColumn<CmdResult>("result");
    QTest::addColumn<Tv>("kind");
    QTest::addColumn<QString>("words"); // in the sentence

    CmdResult late = said({}, {}, 15);
    late.timedOut = true;
    late.limitSeconds = 25;
    CmdResult asleep = said({}, "电视没有回应（可能休眠了）", -1);
    asleep.noAnswer = true;

    QTest::newRow("offline") << said({}, "error: device offline", 1) << Tv::offline << "离线";
    QTest::newRow("closed") << said({}, "error: closed", 1) << Tv::closed << "断开";
    QTest::newRow("no server") << said({}, "* cannot start server on remote\nerror: cannot connect to daemon", 1)
                               << Tv::noDaemon << "adb 服务";
    QTest::newRow("no route") << said("cannot connect to 192.168.1.9:5555: No route to host", {}, 0) << Tv::unreachable
                              << "IP 地址";
    QTest::newRow("connect failed otherwise") << said("failed to connect to '192.168.1.9:5555': Protocol error", {}, 1)
                                              << Tv::cannotConnect << "连不上";
    QTest::newRow("service of cmd missing") << said({}, "cmd: Can't find service: role", 255) << Tv::unsupported << "不支持";
    QTest::newRow("tool missing") << said({}, "/system/bin/sh: cmd: not found", 127) << Tv::unsupported << "不支持";
    QTest::newRow("tool inaccessible") << said({}, "sh: 1: brevant-tool: inaccessible or not found", 127) << Tv::unsupported
                                       << "不支持";
    QTest::newRow("no app for the intent")
        << said("Starting: Intent { act=android.intent.action.VIEW dat=quorrel://x }\n"
                "Error: Activity not started, unable to resolve Intent { act=android.intent.action.VIEW dat=quorrel://x flg=0x10000000 }",
                {}, 0)
        << Tv::nothingToOpen << "没有能打开";
    QTest::newRow("disk full") << said({}, "adb: error: failed to copy 'a.mp3' to '/sdcard/Music/a.mp3': remote No space left on device", 1)
                               << Tv::storageFull << "存储空间";
    QTest::newRow("read-only") << said({}, "adb: error: failed to copy 'a' to '/system/a': remote Read-only file system", 1)
                               << Tv::noAccess << "只读";
    QTest::newRow("no such folder") << said({}, "ls: /sdcard/Music/Brevant: No such file or directory", 1) << Tv::noSuchFile
                                    << "没有要找的文件";
    // adb's words about a file on the TV are no file missing on this computer.
    QTest::newRow("a remote file adb may not read")
        << said({}, "adb: error: failed to stat remote object '/data/data/x/auth.xml': Permission denied", 1) << Tv::noAccess << "不让读写";
    QTest::newRow("a file missing on this computer") << said({}, "adb: failed to stat /res/Brevant.apk: No such file or directory", 1)
                                                     << Tv::localFileMissing << "这台电脑上找不到";
    QTest::newRow("a name this computer cannot resolve") << said("failed to resolve host: 'abc': Name or service not known", {}, 0)
                                                         << Tv::hostUnknown << "这台电脑找不到";
    QTest::newRow("other exception")
        << said("Exception occurred while executing 'put':\njava.lang.IllegalArgumentException: Bad value\n\tat x.y(z.java:1)", {}, 255)
        << Tv::exception << "系统出错";
    QTest::newRow("only progress, then adb died") << said("Performing Streamed Install", {}, 1) << Tv::noReason << "返回 1";
    QTest::newRow("silent failure") << said({}, {}, 255) << Tv::noReason << "返回 255";
    QTest::newRow("no child ran, nothing said") << said({}, {}, -1) << Tv::noReason << "没能运行 adb";
    QTest::newRow("time limit") << late << Tv::timedOut << "超时（25 秒没回应）";
    QTest::newRow("asleep: the port's words") << asleep << Tv::silent << "电视没有回应（可能休眠了）";
    QTest::newRow("no child ran: the app's words") << said({}, "找不到 adb（App 内的 adb 丢失了）", -1) << Tv::appSaid
                                                   << "找不到 adb（App 内的 adb 丢失了）";
    QTest::newRow("words the table does not know") << said("Error: Failed to set default home.", {}, 255) << Tv::unknown
                                                   << "电视回答：Error: Failed to set default home.";
    QTest::newRow("the refusal, not the echo")
        << said("Stopping service: Intent { cmp=com.ticara.screensaver/.OverlayClockService }\nError: Service busy", {}, 255)
        << Tv::unknown << "电视回答：Error: Service busy";
}

void TvReadingsTest::failuresInPlainWords()
{
    QFETCH(CmdResult, result);
    QFETCH(Tv, kind);
    QFETCH(QString, words);
    QCOMPARE(PlainWords::kindOf(result), kind);
    const QString sentence = PlainWords::tvAnswer(result);
    QVERIFY2(sentence.contains(words), qPrintable(sentence));
    // No English of the TV's in the sentence: only the names the window itself uses.
    if (kind != Tv::unknown) {
        static const QRegularExpression ourNames("\\b(adb|ADB|USB|IP|WiFi|App)\\b");
        QVERIFY2(!QString(sentence).remove(ourNames).contains(QRegularExpression("[A-Za-z]")), qPrintable(sentence));
    }
    // Whoever decides on the answer shows these words.
    for (const Outcome &verdict : {commandVerdict(result), readVerdict(result), pushVerdict(result)})
        if (!verdict.ok)
            QCOMPARE(verdict.message, sentence);
}

// The TV's words shown inside a sentence: one line, no control or direction
// characters, at most 80 characters, whatever the TV printed.
void TvReadingsTest::unknownAnswersShownSafely()
{
    const QString hostile = "\n\n  Error:\tbad\x07 \u202Evalue\u200B " + QString(200, 'x') + "\nsecond line";
    const QString sentence = PlainWords::tvAnswer(said(hostile, {}, 1));
    QVERIFY2(sentence.startsWith("电视回答：Error: bad value xxx"), qPrintable(sentence));
    QCOMPARE(TextUtil::graphemeCount(sentence.mid(5)), 81);
    QVERIFY(sentence.endsWith("…") && !sentence.contains("second"));
    for (const QChar c : sentence)
        QVERIFY(c.category() != QChar::Other_Control && c.category() != QChar::Other_Format);

    // A flood of output is read at its head and tail only, and still named.
    const QString flood = "Performing Streamed Install\n" + QString(4'000'000, 'y') + "\nFailure [INSTALL_FAILED_OLDER_SDK]";
    QCOMPARE(PlainWords::tvAnswer(flood), *installHint("INSTALL_FAILED_OLDER_SDK"));
}

QTEST_GUILESS_MAIN(TvReadingsTest)
#include "tst_tv_readings.moc"
