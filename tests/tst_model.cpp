#include <QSignalSpy>
#include <QTest>
#include <sys/stat.h>

#include "core/AppPreferences.h"
#include "models/HelperModel.h"
#include "support/LogText.h"
#include "support/ScriptedTv.h"
#include "support/TestSupport.h"

using namespace TestSupport;

class ModelTest : public QObject {
    Q_OBJECT
private slots:
    void initialValuesWithoutPreferences();
    void storedAddressCleanedAtStart_data();
    void storedAddressCleanedAtStart();
    void preferencesWrittenInOrderInTheBackground();
    void tabFromEnvironment_data();
    void tabFromEnvironment();
    void logKeepsTheNewest500Lines();
    void clearLogsThenLog();
    void stampIsLocal24HourTime();
    void changesAreAnnouncedOnlyWhenValuesChange();
    void startupFindsNoTvQuietly();
    void startupWaitsForStart();
    void storedKey();
    void readBackCountsOnlyForTheChosenTv();
    void aSettingsFileThatIsNoFileIsSetAside();
};

void ModelTest::initialValuesWithoutPreferences()
{
    IsolatedApp app;
    HelperModel model;
    const ModelState &s = model.state();
    QCOMPARE(s.tab, Tab::agent);
    QVERIFY(!s.deviceSerial);
    QVERIFY(s.deviceName.isEmpty() && s.ip.isEmpty() && s.apiKey.isEmpty());
    QCOMPARE(s.aiModel, QString("deepseek-chat"));
    QCOMPARE(s.installedVersion.shown(), QString("未检测"));
    QCOMPARE(s.ticaraVersion.shown(), QString("未检测"));
    QCOMPARE(s.dnsMode, std::optional<QString>());
    QCOMPARE(s.androidSdk, 0);
    QCOMPARE(s.requestText, QString("把题目改成 100 以内加减法，每次 8 题，看 20 分钟"));
    QVERIFY(!s.generated && !s.balanceUSD && !s.usedUSD && !s.balanceError && !s.update);
    QVERIFY(!s.toast && !s.errorText);
    QVERIFY(!s.scanning && !s.installing && !s.adBusy && !s.screensaverBusy && !s.ticaraBusy && !s.musicBusy
            && !s.generating && !s.pushing && !s.updating && !s.agentBusy && !s.keyInvalid && !s.showRecharge);
    QVERIFY(s.busyMessage.isEmpty() && s.agentMessages.isEmpty() && s.musicTracks.isEmpty());

    QCOMPARE(s.logs.size(), 1);
    QCOMPARE(s.logs.first().kind, LogKind::info);
    QCOMPARE(s.logs.first().text, QString("Brevant助手已启动"));
}

// A remembered address is cleaned as a typed one is, and stored clean; one
// that is still no address is shown as it was, for the parent to correct.
void ModelTest::storedAddressCleanedAtStart_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("blanks") << " 192.168.1.20 " << "192.168.1.20";
    QTest::newRow("a Chinese input method") << QStringLiteral("１２７。０。０。１：５５５５") << "127.0.0.1:5555";
    QTest::newRow("clean already") << "tv.local:5555" << "tv.local:5555";
    QTest::newRow("still no address") << "192.168.1" << "192.168.1";
}

void ModelTest::storedAddressCleanedAtStart()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    IsolatedApp app;
    AppPreferences::setValue(AppPreferences::ipKey, stored);
    AppPreferences::setValue(AppPreferences::modelKey, "deepseek-reasoner");
    HelperModel model;
    QCOMPARE(model.state().ip, shown);
    QCOMPARE(AppPreferences::value(AppPreferences::ipKey), std::optional(shown));
    QCOMPARE(model.state().aiModel, QString("deepseek-reasoner"));
}

void ModelTest::preferencesWrittenInOrderInTheBackground()
{
    IsolatedApp app;
    for (int i = 0; i < 50; ++i)
        AppPreferences::setValue(AppPreferences::ipKey, QString::number(i));
    AppPreferences::setValue(AppPreferences::modelKey, "m");
    AppPreferences::remove(AppPreferences::modelKey);
    // Read back at once, before the disk has them ...
    QCOMPARE(AppPreferences::value(AppPreferences::ipKey), std::optional<QString>("49"));
    QCOMPARE(AppPreferences::value(AppPreferences::modelKey), std::nullopt);
    // ... and the file ends with the last of each.
    AppPreferences::flush();
    QSettings file(QStringLiteral("Quorrel"), QStringLiteral("Quorrel"));
    QCOMPARE(file.value(AppPreferences::ipKey).toString(), QString("49"));
    QVERIFY(!file.contains(AppPreferences::modelKey));
}

void ModelTest::tabFromEnvironment_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<Tab>("expected");
    QTest::newRow("music") << QByteArray("music") << Tab::music;
    QTest::newRow("screensaver") << QByteArray("screensaver") << Tab::screensaver;
    QTest::newRow("wrong case") << QByteArray("Music") << Tab::agent;
    QTest::newRow("unknown") << QByteArray("settings") << Tab::agent;
    QTest::newRow("empty") << QByteArray("") << Tab::agent;
    QTest::newRow("padded") << QByteArray(" store") << Tab::agent;
}

void ModelTest::tabFromEnvironment()
{
    QFETCH(QByteArray, value);
    IsolatedApp app;
    app.env.set("BR_TAB", value);
    HelperModel model;
    QTEST(model.state().tab, "expected");
}

void ModelTest::logKeepsTheNewest500Lines()
{
    IsolatedApp app;
    HelperModel model;
    for (int i = 1; i <= 499; ++i)
        model.log(LogKind::info, QString::number(i));
    QCOMPARE(model.state().logs.size(), 500);
    QCOMPARE(model.state().logs.first().text, QString("Brevant助手已启动"));

    model.log(LogKind::warn, "newest");
    QCOMPARE(model.state().logs.size(), 500);
    QCOMPARE(model.state().logs.first().text, QString("1"));
    QCOMPARE(model.state().logs.last().text, QString("newest"));
    QCOMPARE(model.state().logs.last().kind, LogKind::warn);
}

void ModelTest::clearLogsThenLog()
{
    IsolatedApp app;
    HelperModel model;
    model.board().clearLogs();
    QVERIFY(model.state().logs.isEmpty());
    model.log(LogKind::cmd, "adb devices");
    QCOMPARE(model.state().logs.size(), 1);
    QVERIFY(model.state().logs.first().id != QUuid());
}

void ModelTest::stampIsLocal24HourTime()
{
    const QDate day(2026, 12, 16);
    QCOMPARE((LogLine{QUuid::createUuid(), QDateTime(day, QTime(9, 5, 7)), LogKind::info, ""}).stamp(),
             QString("09:05:07"));
    QCOMPARE((LogLine{QUuid::createUuid(), QDateTime(day, QTime(21, 0, 0)), LogKind::info, ""}).stamp(),
             QString("21:00:00"));
}

void ModelTest::changesAreAnnouncedOnlyWhenValuesChange()
{
    IsolatedApp app;
    HelperModel model;
    QSignalSpy spy(&model.board(), &StateBoard::changed);
    model.set(&ModelState::deviceName, QString("Mi TV 4A"));
    model.set(&ModelState::deviceName, QString("Mi TV 4A"));
    model.set(&ModelState::errorText, QString("先连接电视"));
    model.set(&ModelState::errorText, std::nullopt);
    QCOMPARE(spy.size(), 3);
    QCOMPARE(spy.at(0).at(0).value<Field>(), Field::deviceName);
    QCOMPARE(spy.at(1).at(0).value<Field>(), Field::errorText);
}

void ModelTest::startupFindsNoTvQuietly()
{
    IsolatedApp app;
    HelperModel model;
    QSignalSpy done(&model, &HelperModel::startupDone);
    QVERIFY(done.wait(10000));
    QVERIFY(!model.state().deviceSerial);
    // The device list was asked for once, with no device selector.
    const auto calls = app.adb.calls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first(), QStringList({"devices", "-l"}));
    for (const LogLine &line : model.state().logs)
        QVERIFY2(line.kind != LogKind::warn || line.text.contains("密钥库"), qPrintable(line.text));
}

// The app's window holds the start-up until its first frame is on screen:
// nothing is asked of the TV before start(), and a second start() is no-op.
void ModelTest::startupWaitsForStart()
{
    IsolatedApp app;
    HelperModel model(nullptr, HelperModel::Startup::onStart);
    QSignalSpy done(&model, &HelperModel::startupDone);
    QTest::qWait(300);
    QCOMPARE(done.size(), 0);
    QVERIFY(app.adb.calls().isEmpty());
    model.start();
    model.start();
    QVERIFY(done.wait(10000));
    QTest::qWait(100);
    QCOMPARE(done.size(), 1);
    QCOMPARE(app.adb.calls(), QList<QStringList>({{"devices", "-l"}}));
}

void ModelTest::storedKey()
{
    IsolatedApp app;
    app.env.set("BR_AI_BASE", "http://127.0.0.1:1/v1");
    FakeSecretStore store;
    store.entries.insert("qrl.apiKey", "sk-stored");
    store.readDelayMs = 1200;
    ScopedKnob shortWait(KeyCustody::storedKeyWaitMs(), 100);
    {
        // A late answer still counts when nothing was typed meanwhile ...
        HelperModel model;
        settle(model);
        QVERIFY(model.state().apiKey.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(model.state().apiKey, QString("sk-stored"), 3000);
    }
    {
        // ... but a key typed meanwhile wins over it.
        HelperModel model;
        settle(model);
        model.set(&ModelState::apiKey, QString("sk-typed"));
        QSignalSpy answered(&model.ai().keys(), &KeyCustody::storedKeyAnswered);
        QVERIFY(answered.wait(3000));
        QCOMPARE(model.state().apiKey, QString("sk-typed"));
    }
    shortWait.restore();

    // A store that refuses the key: the alert says so, nothing says "saved".
    store.readDelayMs = 0;
    store.refuseWrites = true;
    HelperModel model;
    settle(model);
    model.set(&ModelState::apiKey, QString("sk-new"));
    model.set(&ModelState::balanceError, std::nullopt);
    model.ai().saveCredentials();
    QTRY_VERIFY(model.state().errorText.has_value());
    QTRY_VERIFY(model.state().balanceError.has_value()); // the balance query is over too
    QVERIFY(model.state().errorText->startsWith("AI Key 没能存进系统密钥库：这次运行里照常能用，关掉 App 后就没了。"));
    QVERIFY(!logLines(model).contains("info:已保存 API Key（只存在这台电脑上）"));
    QCOMPARE(store.entries.value("qrl.apiKey"), QString("sk-stored"));

    store.refuseWrites = false;
    model.set(&ModelState::errorText, std::nullopt);
    model.set(&ModelState::balanceError, std::nullopt);
    model.ai().saveCredentials();
    QTRY_VERIFY(logLines(model).contains("info:已保存 API Key（只存在这台电脑上）"));
    QTRY_VERIFY(model.state().balanceError.has_value());
    QCOMPARE(store.entries.value("qrl.apiKey"), QString("sk-new"));
    QVERIFY(!model.state().errorText);
}

// What a TV read back is shown only while that TV is the chosen one: an
// operation that outlived a switch of TVs leaves the new TV's fields alone.
void ModelTest::readBackCountsOnlyForTheChosenTv()
{
    IsolatedApp app;
    HelperModel model(nullptr, HelperModel::Startup::onStart);
    const auto scripted = std::make_shared<ScriptedTv>(QList<ScriptedTv::Rule>{
        {"get global private_dns_mode", printed("off")}, {"getprop", printed("30")}});
    const TvSession livingRoom("tv:5555", scripted);

    model.set(&ModelState::deviceSerial, QString("bedroom:5555"));
    QVERIFY(await(model.tv().runOn(livingRoom, TvAction::adBlockOff)).ok);
    QCOMPARE(model.state().dnsMode, std::optional<QString>());
    QCOMPARE(model.state().androidSdk, 0);

    model.set(&ModelState::deviceSerial, QString("tv:5555"));
    QVERIFY(await(model.tv().runOn(livingRoom, TvAction::adBlockOff)).ok);
    QCOMPARE(model.state().dnsMode, std::optional<QString>("off"));
    QCOMPARE(model.state().androidSdk, 30);
    QCOMPARE(model.state().toast, std::optional<QString>("已关闭广告拦截"));
}

// A FIFO where the settings file should be would hang every read: it is set
// aside with a warning, and the app starts with its defaults.
void ModelTest::aSettingsFileThatIsNoFileIsSetAside()
{
    IsolatedApp app;
    QDir(app.config.path()).mkpath("Quorrel");
    const QString path = app.config.filePath("Quorrel/Quorrel.conf");
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    HelperModel model(nullptr, HelperModel::Startup::onStart);
    QVERIFY(QFileInfo(path).isFile() || !QFileInfo::exists(path));
    QVERIFY2(logLines(model).value(1).startsWith("warn:设置文件 " + path + " 不是普通文件，已挪到 "),
             qPrintable(logLines(model).join('\n')));
    AppPreferences::setValue(AppPreferences::ipKey, "10.0.0.7");
    AppPreferences::flush();
    QCOMPARE(AppPreferences::value(AppPreferences::ipKey), std::optional<QString>("10.0.0.7"));
}

QTEST_GUILESS_MAIN(ModelTest)
#include "tst_model.moc"
