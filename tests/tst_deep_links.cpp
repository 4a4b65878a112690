// Links from the web store against the simulated TV, and handing a link to
// the running instance.
#include <QLocalSocket>
#include <QProcess>
#include <QtEndian>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "models/links/LinkWaits.h"
#include "support/ScopedKnob.h"

#include "models/links/DeepLink.h"
#include "app/SingleInstance.h"
#include "support/AdbHarness.h"
#include "support/LogText.h"

using namespace TestSupport;
using namespace TvSim;

class DeepLinksTest : public QObject {
    Q_OBJECT
private slots:
    void module_data();
    void module();
    void linksActOnTheTv_data();
    void linksActOnTheTv();
    void withoutATvTheTabStays();
    void linkAtStartActsOnTheTvUsedLastTime();
    void clockLinkInstallsAndStartsTheOverlay();
    void clockLinkIgnoresAnOldAlert();
    void aStormOfLinksRunsEachOrderOnceAtATime();
    void aLinkForATvThatJustDroppedSaysSo();
    void aLinkWhileTheTvIsAwayRunsWhenItIsBack();
    void aLinkThatWaitsTooLongIsGivenUpWithAWord();
    void secondLaunchHandsItsLinkOver_data();
    void secondLaunchHandsItsLinkOver();
    void aHandOverInPiecesIsOneLink_data();
    void aHandOverInPiecesIsOneLink();
    void nothingRunsFromTheTemporaryFolder();
};

void DeepLinksTest::module_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("module");
    QTest::newRow("install with app") << "quorrel://install?app=Music" << "music";
    QTest::newRow("upper-case host") << "quorrel://INSTALL?app=Study&x=1" << "study";
    QTest::newRow("first app item") << "quorrel://install?app=ads&app=music" << "ads";
    QTest::newRow("APP is not app") << "quorrel://install?APP=music" << "install";
    QTest::newRow("empty app") << "quorrel://install?app=" << "install";
    QTest::newRow("host form") << "quorrel://Clock" << "clock";
    QTest::newRow("path ignored") << "quorrel://music/play?app=ads" << "music";
    QTest::newRow("no host") << "quorrel:study" << "";
}

void DeepLinksTest::module()
{
    QFETCH(QString, link);
    QTEST(DeepLink::moduleOf(QUrl(link)), "module");
}

void DeepLinksTest::linksActOnTheTv_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<Tab>("tab");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QString>("logged"); // what the web store asked for, in the parent's words
    QTest::newRow("study") << "quorrel://install?app=study" << Tab::study << "设置完成"
                           << "网页上点了「安装并设置 Brevant」（「Brevant」页）";
    QTest::newRow("unlock") << "quorrel://unlock" << Tab::study << "设置完成" << "网页上点了「安装并设置 Brevant」（「Brevant」页）";
    QTest::newRow("music") << "quorrel://INSTALL?app=Music" << Tab::music << "电视开始播放音乐"
                           << "网页上点了「电视上放音乐」（「音乐」页）";
    QTest::newRow("adblock") << "quorrel://adblock" << Tab::ads << "广告拦截已开启" << "网页上点了「开启广告拦截」（「去广告」页）";
    QTest::newRow("unknown") << "quorrel://install?APP=music" << Tab::store << "请在应用市场里选择要安装的应用"
                             << "网页上点的「install」这里没有，打开应用市场";
    QTest::newRow("no host") << "quorrel:" << Tab::store << "请在应用市场里选择要安装的应用" << "网页上点了「应用市场」";
}

void DeepLinksTest::linksActOnTheTv()
{
    QFETCH(QString, link);
    QFETCH(Tab, tab);
    QFETCH(QString, toast);
    QFETCH(QString, logged);
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    HelperModel model;
    w.connect(model);
    await(model.handleDeepLink(QUrl(link)));
    QCOMPARE(model.state().tab, tab);
    QCOMPARE(model.state().toast.value_or(""), toast);
    QCOMPARE(logLines(model).first(), "info:" + logged);
    QVERIFY(!model.state().errorText);
    if (tab == Tab::ads)
        QCOMPARE(w.tv.state().global.value("private_dns_mode"), QString("hostname"));
    if (tab == Tab::music)
        QCOMPARE(w.tv.state().foreground, QString("com.tv.brevant/com.tv.brevant.MusicActivity"));
}

// Launched by a link: the app's own adb server knows no TV yet, and the link
// waits for the start-up to reconnect the TV used last time.
void DeepLinksTest::linkAtStartActsOnTheTvUsedLastTime()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    {
        HelperModel first;
        w.connect(first);
    }
    w.adb.run({"disconnect"});
    HelperModel model(nullptr, HelperModel::Startup::onStart);
    await(model.handleDeepLink(QUrl("quorrel://install?app=ads")));
    QVERIFY2(!model.state().errorText, qPrintable(model.state().errorText.value_or("")));
    QCOMPARE(model.state().deviceSerial, std::optional(w.tv.serial()));
    QCOMPARE(w.tv.state().global.value("private_dns_mode"), QString("hostname"));
}

void DeepLinksTest::withoutATvTheTabStays()
{
    IsolatedApp app;
    HelperModel model;
    settle(model);
    await(model.handleDeepLink(QUrl("quorrel://music")));
    QCOMPARE(model.state().tab, Tab::agent);
    QCOMPARE(model.state().errorText,
             std::optional<QString>("还没有连接电视。网页上点的「电视上放音乐」先记下了，连上电视就接着做。\n"
                                    "先在右上角填电视 IP，点「连接」（电视设置 → 网络 → 当前 WiFi → IP 地址）。"));
    QCOMPARE(logLines(model), QStringList({"info:网页上点了「电视上放音乐」（「音乐」页）"}));
}

void DeepLinksTest::clockLinkInstallsAndStartsTheOverlay()
{
    TvWorld w;
    HelperModel model;
    w.connect(model);
    await(model.handleDeepLink(QUrl("quorrel://screensaver")));
    QCOMPARE(model.state().tab, Tab::screensaver);
    QCOMPARE(w.tv.state().packages.value("com.ticara.screensaver").versionName, QString("1.4"));
    QVERIFY(w.tv.state().runningServices.contains("com.ticara.screensaver/com.ticara.screensaver.OverlayClockService"));
    QVERIFY(model.state().clockOverlayRunning);
}

void DeepLinksTest::clockLinkIgnoresAnOldAlert()
{
    // An alert the parent has not dismissed yet says nothing about this link.
    TvWorld w;
    w.tv.install(SimulatedTv::ticaraClock());
    HelperModel model;
    w.connect(model);
    model.set(&ModelState::errorText, QString("先生成配置"));
    await(model.handleDeepLink(QUrl("quorrel://clock")));
    QCOMPARE(model.state().tab, Tab::screensaver);
    QCOMPARE(w.tv.state().commandLog.filter("am startservice").size(), 1);
    QVERIFY(model.state().clockOverlayRunning);
}

// A web page that fires its buttons again and again: 30 links in about two
// seconds, while the first order is slow on the TV. Each distinct order runs
// once, one after the other, never side by side.
void DeepLinksTest::aStormOfLinksRunsEachOrderOnceAtATime()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    w.tv.install(SimulatedTv::ticaraClock());
    HelperModel model;
    w.connect(model);
    w.tv.state().faults.stallPattern = "settings put global private_dns_mode";
    w.tv.state().faults.stallSeconds = 3;

    const QStringList modules{"adblock", "clock", "music"};
    std::vector<QCoro::Task<>> links;
    for (int i = 0; i < 30; ++i) {
        links.push_back(model.handleDeepLink(QUrl("quorrel://" + modules.at(i < 3 ? i : (i * 7) % 3))));
        QTest::qWait(70);
    }
    for (QCoro::Task<> &link : links)
        await(std::move(link));

    const QStringList log = w.tv.state().commandLog;
    const auto first = [&log](const QString &text) {
        for (qsizetype i = 0; i < log.size(); ++i)
            if (log.at(i).contains(text))
                return i;
        return qsizetype(-1);
    };
    const auto last = [&log](const QString &text) {
        for (qsizetype i = log.size() - 1; i >= 0; --i)
            if (log.at(i).contains(text))
                return i;
        return qsizetype(-1);
    };
    QCOMPARE(log.filter("settings put global private_dns_mode").size(), 1);
    QCOMPARE(log.filter("am startservice").size(), 1);
    QCOMPARE(log.filter("MusicActivity").size(), 1);
    // In the order the links first came, each done before the next began.
    QVERIFY2(last("ping -c 1") < first("appops set com.ticara"), qPrintable(log.join('\n')));
    QVERIFY2(last("am startservice") < first("MusicActivity"), qPrintable(log.join('\n')));
    QCOMPARE(w.tv.state().global.value("private_dns_mode"), QString("hostname"));
    QVERIFY(w.tv.state().runningServices.contains("com.ticara.screensaver/com.ticara.screensaver.OverlayClockService"));
    QCOMPARE(model.state().tvOrdersWaiting, 0);
}

// A link that arrives just after the parent's TV dropped names that TV, not
// an address never typed.
void DeepLinksTest::aLinkForATvThatJustDroppedSaysSo()
{
    TvWorld w;
    HelperModel model;
    w.connect(model);
    w.tv.setOnline(false);
    QTRY_VERIFY_WITH_TIMEOUT(w.adb.run({"devices"}).out.contains(w.tv.serial() + "\toffline"), 10000);
    await(model.handleDeepLink(QUrl("quorrel://adblock")));
    const QString alert = model.state().errorText.value_or("");
    QVERIFY2(alert.startsWith("你的电视 " + w.tv.serial() + " 现在连不上"), qPrintable(alert));
    QVERIFY(!alert.contains("右上角填电视 IP"));
}

// The TV dropped and an alert is up: a link is said beside that alert,
// kept, and runs once the TV answers again.
void DeepLinksTest::aLinkWhileTheTvIsAwayRunsWhenItIsBack()
{
    TvWorld w;
    HelperModel model;
    w.connect(model);
    w.tv.setOnline(false);
    QTRY_VERIFY_WITH_TIMEOUT(w.adb.run({"devices"}).out.contains(w.tv.serial() + "\toffline"), 10000);
    await(model.link().refreshDevice(true));
    QVERIFY(!model.state().deviceSerial);
    model.set(&ModelState::errorText, QString("更早的一件事没做成。"));
    await(model.handleDeepLink(QUrl("quorrel://install?app=ads")));
    const QString alert = model.state().errorText.value_or("");
    QVERIFY2(alert.startsWith("有 2 件事没做成") && alert.contains("更早的一件事没做成。") && alert.contains("「开启广告拦截」先记下了"),
             qPrintable(alert));
    QVERIFY(w.tv.state().global.value("private_dns_mode") != QString("hostname"));

    w.tv.setOnline(true);
    QTRY_VERIFY_WITH_TIMEOUT(w.adb.run({"devices"}).out.contains(w.tv.serial() + "\tdevice"), 10000);
    await(model.link().refreshDevice(true));
    QCOMPARE(model.state().deviceSerial, std::optional(w.tv.serial()));
    QTRY_COMPARE_WITH_TIMEOUT(w.tv.state().global.value("private_dns_mode"), QString("hostname"), 10000);
    QCOMPARE(model.state().tab, Tab::ads);
}

void DeepLinksTest::aLinkThatWaitsTooLongIsGivenUpWithAWord()
{
    IsolatedApp app;
    ScopedKnob shortWait(LinkWaits::waitMs(), 300);
    HelperModel model;
    settle(model);
    await(model.handleDeepLink(QUrl("quorrel://study")));
    QVERIFY(model.state().errorText.value_or("").contains("先记下了"));
    model.set(&ModelState::errorText, std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(model.state().errorText, 5000);
    QCOMPARE(*model.state().errorText,
             QString("网页上点的「安装并设置 Brevant」没有做：电视一直没有连回来。等它连上后（右上角显示已连接），再点一次网页上的按钮。"));
}

void DeepLinksTest::secondLaunchHandsItsLinkOver_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("handed");
    QTest::newRow("two links: the first counts") << QStringList{"quorrel://install?app=music", "quorrel://ads"}
                                                 << "quorrel://install?app=music";
    // One argument is one link, whatever it holds: never two orders.
    QTest::newRow("a line break inside a link") << QStringList{"quorrel://install?app=music\nquorrel://ads"}
                                                << "quorrel://install?app=music\nquorrel://ads";
}

void DeepLinksTest::secondLaunchHandsItsLinkOver()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, handed);
    QTemporaryDir temp; // the socket lives in the runtime folder
    ScopedEnv env("XDG_RUNTIME_DIR", temp.path().toUtf8());
    SingleInstance first;
    QVERIFY(first.listen());
    QSignalSpy received(&first, &SingleInstance::messageReceived);

    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", temp.path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(environment);
    second.start(QCoreApplication::applicationDirPath() + "/quorrel", arguments);
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 10000);
    QCOMPARE(second.exitCode(), 0);
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.first().first().toString(), handed);
    QTest::qWait(200);
    QCOMPARE(received.size(), 1);
}

// The socket may deliver a hand-over in any pieces: its length apart from its
// text, the length itself split, the text cut inside a character, or two in
// one go. Each is one whole link, once.
void DeepLinksTest::aHandOverInPiecesIsOneLink_data()
{
    QTest::addColumn<QList<int>>("cuts"); // where the bytes are split
    QTest::addColumn<int>("copies");
    QTest::newRow("length, then the text") << QList<int>{4} << 1;
    QTest::newRow("the length split") << QList<int>{2, 4} << 1;
    QTest::newRow("inside a Chinese character") << QList<int>{4, 29} << 1;
    QTest::newRow("byte by byte") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << 1;
    QTest::newRow("two in one piece") << QList<int>{} << 2;
}

void DeepLinksTest::aHandOverInPiecesIsOneLink()
{
    QFETCH(QList<int>, cuts);
    QFETCH(int, copies);
    QTemporaryDir temp;
    ScopedEnv env("XDG_RUNTIME_DIR", temp.path().toUtf8());
    SingleInstance first;
    QVERIFY(first.listen());
    QSignalSpy received(&first, &SingleInstance::messageReceived);

    const QString link = "quorrel://install?app=music&名字=音乐";
    const QByteArray text = link.toUtf8();
    QByteArray frame(4, '\0');
    qToBigEndian(quint32(text.size()), frame.data());
    frame += text;
    QByteArray bytes;
    for (int i = 0; i < copies; ++i)
        bytes += frame;
    QLocalSocket socket;
    socket.connectToServer(SingleInstance::serverName());
    QVERIFY(socket.waitForConnected(1000));
    int from = 0;
    for (const int cut : cuts + QList<int>{int(bytes.size())}) {
        socket.write(bytes.mid(from, cut - from));
        socket.flush();
        from = cut;
        QTest::qWait(30); // each piece arrives on its own
    }
    QTRY_COMPARE(received.size(), copies);
    for (const QList<QVariant> &message : received)
        QCOMPARE(message.first().toString(), link);
    QTest::qWait(100);
    QCOMPARE(received.size(), copies);
}

void DeepLinksTest::nothingRunsFromTheTemporaryFolder()
{
    // The app copied to a folder with no resources beside it, and someone's
    // adb and package waiting in the temporary folder.
    QTemporaryDir place, temp, home, marker;
    QDir(place.path()).mkpath("bin");
    const QString binary = place.filePath("bin/quorrel");
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/quorrel", binary));
    writeFile(temp.filePath("adb"), "#!/bin/sh\ntouch '" + marker.filePath("ran").toUtf8() + "'\n", true);
    writeFile(temp.filePath("Brevant.apk"), "not for the TV");

    AdbHarness adb; // should the app fall back to the system adb, its server stays private
    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", temp.path());
    environment.insert("XDG_RUNTIME_DIR", home.path());
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    for (const char *name : {"BR_RESOURCES", "BR_ADB", "BR_AGENT_MSG"})
        environment.remove(name);
    environment.insert("BR_WEB_BASE", "http://127.0.0.1:9");
    environment.insert("BR_AI_BASE", "http://127.0.0.1:9/v1");
    app.setProcessEnvironment(environment);
    app.start(binary, {"quorrel://install?app=study"});
    QVERIFY(app.waitForStarted(5000));
    QTest::qWait(3000); // start-up: the device check, the link
    app.terminate();
    QVERIFY(app.waitForFinished(5000));
    QVERIFY(!QFile::exists(marker.filePath("ran")));
}

QTEST_GUILESS_MAIN(DeepLinksTest)
#include "tst_deep_links.moc"
