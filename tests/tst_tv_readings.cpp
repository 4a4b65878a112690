// What the TV prints, read into values: captured outputs of real TVs and
// adb clients, one table per reader.
#include <QTest>

#include "tvlink/TvReadings.h"

using namespace TvReadings;

class TvReadingsTest : public QObject {
    Q_OBJECT
private slots:
    void versions();
    void installAnswers();
    void installRefusalsExplained();
    void settings();
    void mdnsLines();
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
    // Captured refusals of real TVs: each gets its hint, under the Part's text and tail.
    const QList<std::pair<QString, QString>> table{
        {"adb: failed to install Brevant.apk: Failure [INSTALL_FAILED_VERIFICATION_FAILURE]", "TCL"},
        {"Failure [INSTALL_FAILED_USER_RESTRICTED: Install canceled by user]", "USB 安装"},
        {"Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]", "存储空间"},
        {"Failure [INSTALL_FAILED_UPDATE_INCOMPATIBLE: Package com.tv.brevant signatures do not match]", "先把它卸载"},
        {"Failure [INSTALL_FAILED_VERSION_DOWNGRADE]", "不能降级"},
        {"Failure [INSTALL_FAILED_OLDER_SDK: Requires newer sdk version #26 (current version is #23)]", "安卓版本太旧"},
        {"Failure [INSTALL_FAILED_NO_MATCHING_ABIS: Failed to extract native libraries, res=-113]", "处理器"},
        {"Failure [INSTALL_PARSE_FAILED_NO_CERTIFICATES: Failed to collect certificates]", "坏的或不完整"},
    };
    for (const auto &[answer, words] : table) {
        const auto hint = installHint(answer);
        QVERIFY2(hint && hint->contains(words), qPrintable(answer));
        QCOMPARE(installFailureText(answer, 600), "安装失败：\n" + answer + "\n\n" + *hint);
    }
    QVERIFY(!installHint("error: device offline"));
    QCOMPARE(installFailureText("error: device offline", 600), QString("安装失败：\nerror: device offline"));
}

void TvReadingsTest::settings()
{
    QCOMPARE(settingValue("null"), QString());
    QCOMPARE(settingValue("com.tv.brevant/.StudyDream"), QString("com.tv.brevant/.StudyDream"));
    QCOMPARE(dnsMode(""), QString("未知"));
    QCOMPARE(dnsMode("off"), QString("off"));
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

QTEST_GUILESS_MAIN(TvReadingsTest)
#include "tst_tv_readings.moc"
