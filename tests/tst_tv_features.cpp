// Ad block, quiz screensaver, flip clock and music, read back from the simulated TV.
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "features/AdBlock.h"
#include "models/link/TvLinkModel.h"

#include "tvlink/CommandRunner.h"
#include "tvlink/TvReadings.h"
#include "features/TvMusic.h"
#include "support/AdbHarness.h"
#include "support/LogText.h"

using namespace TestSupport;
using namespace TvSim;

namespace {

// Every value a field took while the test ran.
template <typename Part, typename T>
QList<T> valuesOf(HelperModel &model, T Part::*member, const std::function<void()> &run)
{
    QList<T> seen;
    const Field field = fieldOf(member);
    auto connection = QObject::connect(&model.board(), &StateBoard::changed, [&](Field f) {
        if (f == field)
            seen.append(static_cast<const Part &>(model.state()).*member);
    });
    run();
    QObject::disconnect(connection);
    return seen;
}

const QString kStudyDream = "com.tv.brevant/.StudyDream";

}

class TvFeaturesTest : public QObject {
    Q_OBJECT
private slots:
    void adBlockOnAndOff();
    void adBlockRefusedOnOldAndroid();
    void theParentsLastWordWins();
    void adBlockWithUnknownLevelDecidesByReadBack();
    void adBlockIgnoredByTheTv();
    void adStateReads_data();
    void adStateReads();
    void quizScreensaver();
    void vendorKeepsItsOwnScreensaver();
    void flipClock();
    void flipClockFailures();
    void flipClockAtARealTvsPace();
    void flipClockRefused_data();
    void flipClockRefused();
    void googleTvScreensaver();
    void musicPushPlaysWhatArrived();
    void musicEmptyListAndClear();
    void onlyMusicGoesToTheTv();
    void musicListing();
    void operationsWithoutATv();
    void adBlockNeverTakesTheTvOffline();
    void adBlockSaysWhenTheOldSettingsDidNotComeBack();
    void brevantsOwnWorkWaitsForBrevant();
    void aStalledOperationIsCancelled();
    void aSetupCutShortByADropIsNamedAndFinished();
    void aShortDropIsNoticedWithoutARefresh_data();
    void aShortDropIsNoticedWithoutARefresh();
    void aResolverLeftUnreachableByADropIsPutBack();
    void cancelEndsTheRunningOrderAndLeavesTheWaiting();
    void aSetupStoppedAfterItsHomeStepIsNamed();
};

void TvFeaturesTest::adBlockOnAndOff()
{
    TvWorld w;
    HelperModel model;
    w.connect(model);
    QCOMPARE(model.state().androidSdk, 30);
    // Every reading of a connect, the TV's free storage among them.
    QCOMPARE(model.state().freeStorageKb, std::optional<qint64>(w.tv.state().dataFreeKb));
    QVERIFY(!model.state().androidRelease.isEmpty());
    const QList<bool> busy = valuesOf(model, &ModelState::adBusy, [&] { await(model.tv().run(TvAction::adBlockOn)); });
    QCOMPARE(busy, QList<bool>({true, false}));
    QCOMPARE(w.tv.state().global.value("private_dns_mode"), QString("hostname"));
    QCOMPARE(w.tv.state().global.value("private_dns_specifier"), QString("dns.adguard-dns.com"));
    QCOMPARE(logLines(model), QStringList({"ok:广告拦截已开启：私人 DNS = dns.adguard-dns.com"}));
    QCOMPARE(model.state().toast, std::optional<QString>("广告拦截已开启"));
    QVERIFY(!model.state().errorText);

    model.board().clearLogs();
    await(model.tv().run(TvAction::adBlockOff));
    QCOMPARE(w.tv.state().global.value("private_dns_mode"), QString("off"));
    QCOMPARE(w.tv.state().global.value("private_dns_specifier"), QString(""));
    QCOMPARE(model.state().dnsMode, std::optional<QString>("off"));
    QCOMPARE(model.state().dnsSpecifier, QString());
    QCOMPARE(logLines(model), QStringList({"info:广告拦截已关闭（DNS 恢复默认）"}));
    QCOMPARE(model.state().toast, std::optional<QString>("已关闭广告拦截"));
    QVERIFY(!model.state().adBusy);
}

// Orders pressed faster than the TV answers: each runs in its turn and the
// last one pressed is what the TV has.
void TvFeaturesTest::theParentsLastWordWins()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    HelperModel model;
    w.connect(model);
    QCoro::Task<Outcome> on = model.tv().run(TvAction::adBlockOn);
    QCoro::Task<Outcome> off = model.tv().run(TvAction::adBlockOff);
    QCoro::Task<Outcome> onAgain = model.tv().run(TvAction::adBlockOn);
    QCoro::Task<Outcome> play = model.tv().run(TvAction::musicPlay);
    QCoro::Task<Outcome> stop = model.tv().run(TvAction::musicStop);
    QCoro::Task<Outcome> playAgain = model.tv().run(TvAction::musicPlay);
    for (QCoro::Task<Outcome> *order : {&on, &off, &onAgain, &play, &stop, &playAgain})
        QVERIFY(await(std::move(*order)).ok);
    QCOMPARE(w.tv.state().global.value("private_dns_mode"), QString("hostname"));
    QCOMPARE(w.tv.state().foreground, QString("com.tv.brevant/com.tv.brevant.MusicActivity"));
    QVERIFY(StateRules::isAdBlockOn(model.state()));
    QCOMPARE(w.tv.state().commandLog.filter("private_dns_mode hostname").size(), 2);

    // A second push of other songs while the first is on its way is an order
    // of its own: its songs reach the TV too.
    QTemporaryDir local;
    QList<QUrl> first, second;
    for (const QString name : {"a.mp3", "b.mp3"}) {
        writeFile(local.filePath(name), "ID3" + QByteArray(50000, '\x01'));
        (name == QString("a.mp3") ? first : second).append(QUrl::fromLocalFile(local.filePath(name)));
    }
    QCoro::Task<Outcome> pushFirst = model.tv().pushMusic(first);
    QCoro::Task<Outcome> pushSecond = model.tv().pushMusic(second);
    QVERIFY(await(std::move(pushFirst)).ok);
    QVERIFY(await(std::move(pushSecond)).ok);
    QVERIFY(w.tv.state().files.contains(TvMusic::folder() + "/a.mp3"));
    QVERIFY(w.tv.state().files.contains(TvMusic::folder() + "/b.mp3"));
}

void TvFeaturesTest::adBlockRefusedOnOldAndroid()
{
    SimulatedTv::Options options;
    options.sdk = 27;
    TvWorld w(options);
    HelperModel model;
    w.connect(model);
    const QList<bool> busy = valuesOf(model, &ModelState::adBusy, [&] { await(model.tv().run(TvAction::adBlockOn)); });
    QVERIFY(busy.isEmpty());
    QCOMPARE(model.state().errorText, std::optional<QString>("这台电视是 Android 27，不支持「私人 DNS」（要 Android 9 以上）。"));
    QVERIFY(w.tv.state().commandLog.filter("settings put").isEmpty());
}

void TvFeaturesTest::adBlockWithUnknownLevelDecidesByReadBack()
{
    TvWorld w;
    w.tv.state().properties.insert("ro.build.version.sdk", "");
    HelperModel model;
    w.connect(model);
    QCOMPARE(model.state().androidSdk, 0);
    await(model.tv().run(TvAction::adBlockOn));
    QCOMPARE(w.tv.state().commandLog.filter("settings put").size(), 2);
    QCOMPARE(model.state().toast, std::optional<QString>("广告拦截已开启"));
}

void TvFeaturesTest::adBlockIgnoredByTheTv()
{
    TvWorld w;
    w.tv.state().faults.ignorePrivateDnsWrites = true;
    HelperModel model;
    w.connect(model);
    await(model.tv().run(TvAction::adBlockOn));
    QCOMPARE(model.state().errorText, std::optional<QString>("设置没生效，电视可能不支持私人 DNS。"));
    QCOMPARE(model.state().dnsMode, std::optional<QString>("null"));
    QVERIFY(!model.state().toast && !model.state().adBusy);
}

void TvFeaturesTest::adStateReads_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("sdk");
    QTest::addColumn<QString>("expected"); // dnsMode|dnsSpecifier|androidSdk
    QTest::newRow("unset host") << "hostname" << "(unset)" << "28" << "hostname|(empty)|28";
    QTest::newRow("unset mode reads null") << "(unset)" << "x" << "30" << "null|x|30";
    QTest::newRow("empty mode") << "" << "" << "29" << "未知|(empty)|29";
    QTest::newRow("letters in the level") << "off" << "" << "R" << "off|(empty)|0";
    QTest::newRow("space between digits") << "off" << "" << "2 8" << "off|(empty)|0";
    QTest::newRow("signed level") << "off" << "" << "+31" << "off|(empty)|31";
}

void TvFeaturesTest::adStateReads()
{
    QFETCH(QString, mode);
    QFETCH(QString, host);
    QFETCH(QString, sdk);
    TvWorld w;
    if (mode != "(unset)")
        w.tv.state().global.insert("private_dns_mode", mode);
    if (host != "(unset)")
        w.tv.state().global.insert("private_dns_specifier", host);
    w.tv.state().properties.insert("ro.build.version.sdk", sdk);
    HelperModel model;
    w.connect(model);
    const ModelState &s = model.state();
    QTEST(s.dnsMode.value_or("未知") + "|" + (s.dnsSpecifier.isEmpty() ? "(empty)" : s.dnsSpecifier) + "|"
              + QString::number(s.androidSdk),
          "expected");
}

void TvFeaturesTest::quizScreensaver()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    HelperModel model;
    w.connect(model);
    QVERIFY(model.state().screensaverOn); // the TV's own default
    QVERIFY(model.state().screensaverComponents.isEmpty());

    await(model.tv().run(TvAction::quizScreensaverOn));
    const TvState &tv = w.tv.state();
    QCOMPARE(tv.secure.value("screensaver_components"), kStudyDream);
    QCOMPARE(tv.secure.value("screensaver_enabled"), QString("1"));
    QCOMPARE(tv.secure.value("screensaver_activate_on_sleep"), QString("1"));
    QCOMPARE(logLines(model), QStringList({"ok:做题屏保已开启"}));
    QCOMPARE(model.state().toast, std::optional<QString>("屏保已开启：电视闲置后自动出题"));

    await(model.tv().run(TvAction::quizScreensaverOff));
    QCOMPARE(tv.secure.value("screensaver_enabled"), QString("0"));
    QVERIFY(!model.state().screensaverOn);
    QCOMPARE(model.state().screensaverComponents, kStudyDream);
    QCOMPARE(model.state().toast, std::optional<QString>("屏保已关闭"));
    QCOMPARE(logLines(model).last(), QString("info:屏保已关闭"));

    // Any "1" in the answer counts as on.
    w.tv.state().secure.insert("screensaver_enabled", "10");
    await(model.tv().refreshAll());
    QVERIFY(model.state().screensaverOn);
}

void TvFeaturesTest::vendorKeepsItsOwnScreensaver()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    w.tv.state().secure.insert("screensaver_components", "com.vendor/.Ambient");
    w.tv.state().faults.vendorOverridesScreensaver = true;
    HelperModel model;
    w.connect(model);
    await(model.tv().run(TvAction::quizScreensaverOn));
    QCOMPARE(model.state().errorText, std::optional<QString>("屏保设置没生效，部分电视会把屏保换成自己的。"));
    QVERIFY(!model.state().screensaverBusy);
}

void TvFeaturesTest::flipClock()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    HelperModel model;
    w.connect(model);
    QCOMPARE(model.state().ticaraVersion.shown(), QString("未安装"));

    await(model.tv().run(TvAction::clockInstall));
    QCOMPARE(model.state().ticaraVersion.shown(), QString("1.4"));
    QCOMPARE(model.state().toast, std::optional<QString>("翻页时钟已安装"));
    QVERIFY(logLines(model).contains("ok:翻页时钟已安装"));
    QVERIFY(!model.state().ticaraBusy && model.state().busyMessage.isEmpty());

    await(model.tv().run(TvAction::clockShow));
    const TvState &tv = w.tv.state();
    QCOMPARE(tv.appOps.value("com.ticara.screensaver SYSTEM_ALERT_WINDOW"), QString("allow"));
    QCOMPARE(tv.foreground, QString("com.ticara.screensaver/com.ticara.screensaver.FlipClockDream$MainActivity"));
    QVERIFY(tv.runningServices.contains("com.ticara.screensaver/com.ticara.screensaver.OverlayClockService"));
    QVERIFY(model.state().clockOverlayRunning);
    QCOMPARE(model.state().toast, std::optional<QString>("翻页时钟已显示在电视上"));
    await(model.tv().refreshAll());
    QVERIFY(model.state().clockOverlayRunning);

    await(model.tv().run(TvAction::clockHide));
    QVERIFY(tv.runningServices.isEmpty());
    QVERIFY(!model.state().clockOverlayRunning);
    QCOMPARE(model.state().toast, std::optional<QString>("翻页时钟已关闭"));

    await(model.tv().run(TvAction::quizScreensaverOn));
    await(model.tv().run(TvAction::clockAsScreensaver));
    QCOMPARE(tv.secure.value("screensaver_components"), QString("com.ticara.screensaver/.FlipClockDream"));
    QCOMPARE(model.state().screensaverComponents, QString("com.ticara.screensaver/.FlipClockDream"));
    QCOMPARE(model.state().toast, std::optional<QString>("已把翻页时钟设为系统屏保"));
    QVERIFY(!model.state().errorText);
}

void TvFeaturesTest::flipClockFailures()
{
    TvWorld w;
    HelperModel model;
    w.connect(model);
    await(model.tv().run(TvAction::clockShow));
    QCOMPARE(model.state().errorText,
             std::optional<QString>("启动时钟失败：电视上找不到要打开的界面：这个应用可能没装好，或版本不对。重新安装后再试。"));
    QVERIFY(!model.state().clockOverlayRunning && !model.state().ticaraBusy);
    model.set(&ModelState::errorText, std::nullopt); // each alert read and closed

    w.tv.state().faults.installOutcome = "Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE: " + QString(800, 'z') + "]";
    await(model.tv().run(TvAction::clockInstall));
    QCOMPARE(model.state().errorText, std::optional<QString>("安装失败：\n电视的存储空间不够了。删掉一些不用的应用或文件后再装。"));
    model.set(&ModelState::errorText, std::nullopt);

    QFile::remove(w.app.resource("TicaraClock.apk"));
    await(model.tv().run(TvAction::clockInstall));
    QCOMPARE(model.state().errorText, std::optional<QString>("翻页时钟安装包丢失"));
}

// Its activity comes to the front two seconds after am start: the start waits
// for it (a fixed pause would have started the service too early, refused as
// in the background), and no longer than it takes.
void TvFeaturesTest::flipClockAtARealTvsPace()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    w.tv.install(SimulatedTv::ticaraClock());
    w.tv.state().faults.activityDelayMs = 2000;
    HelperModel model;
    w.connect(model);
    QElapsedTimer took;
    took.start();
    await(model.tv().run(TvAction::clockShow));
    QVERIFY2(!model.state().errorText, qPrintable(model.state().errorText.value_or("")));
    QCOMPARE(model.state().toast, std::optional<QString>("翻页时钟已显示在电视上"));
    QVERIFY(w.tv.state().runningServices.contains("com.ticara.screensaver/com.ticara.screensaver.OverlayClockService"));
    QVERIFY2(took.elapsed() >= 2000 && took.elapsed() < 4500, qPrintable(QString::number(took.elapsed())));
    qInfo("the clock was shown %lld ms after the order (its activity in front after 2000 ms)", qint64(took.elapsed()));
}

// A TV that refuses a step: the parent reads why in Chinese, and the clock is
// not said to be shown.
void TvFeaturesTest::flipClockRefused_data()
{
    QTest::addColumn<QString>("appops");
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("alert"); // its start
    const QString noOverlay = "启动时钟失败：电视没有允许翻页时钟显示在其他画面上层。";
    QTest::newRow("op unknown") << "unknown" << "" << noOverlay + "这台电视的系统没有要打开的这项应用权限";
    QTest::newRow("appops locked") << "locked" << "" << noOverlay + "这台电视不让电脑替应用打开权限";
    QTest::newRow("in the background") << "" << "background-uid" << "启动时钟失败：电视不让这个应用在后台启动";
    QTest::newRow("not exported") << "" << "not-exported" << "启动时钟失败：这个应用不让电脑启动它的后台服务";
    QTest::newRow("a permission") << "" << "permission" << "启动时钟失败：电视要求一项电脑没有的系统权限";
}

void TvFeaturesTest::flipClockRefused()
{
    QFETCH(QString, appops);
    QFETCH(QString, service);
    QFETCH(QString, alert);
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    w.tv.install(SimulatedTv::ticaraClock());
    w.tv.state().faults.refuseAppOps = appops;
    w.tv.state().faults.refuseService = service;
    HelperModel model;
    w.connect(model);
    await(model.tv().run(TvAction::clockShow));
    const QString said = model.state().errorText.value_or("");
    QVERIFY2(said.startsWith(alert) && !said.contains("Error") && !said.contains("电视回答"), qPrintable(said));
    QVERIFY(!model.state().toast || !model.state().toast->contains("已显示"));
    QVERIFY(!model.state().clockOverlayRunning);
    QVERIFY(w.tv.state().runningServices.isEmpty());
    if (!appops.isEmpty()) // nothing opened on the TV for a clock that may not float
        QVERIFY(w.tv.state().foreground.isEmpty());
}

// Google TV 14 shows the screensaver of screensaver_default_component: both
// settings are written, and the quiz is on only once both name it.
void TvFeaturesTest::googleTvScreensaver()
{
    TvWorld w(*SimulatedTv::Options::profile("android14"));
    w.tv.install(SimulatedTv::brevant());
    HelperModel model;
    w.connect(model);
    QCOMPARE(model.state().screensaverComponents, QString("com.google.android.apps.tv.dreamx/.service.Backdrop"));
    await(model.tv().run(TvAction::quizScreensaverOn));
    const TvState &tv = w.tv.state();
    QCOMPARE(tv.secure.value("screensaver_components"), kStudyDream);
    QCOMPARE(tv.secure.value("screensaver_default_component"), kStudyDream);
    QCOMPARE(model.state().screensaverComponents, kStudyDream);
    QCOMPARE(model.state().toast, std::optional<QString>("屏保已开启：电视闲置后自动出题"));

    // A TV that puts its own back where it shows it has not taken the quiz.
    w.tv.state().secure.insert("screensaver_default_component", "com.google.android.apps.tv.dreamx/.service.Backdrop");
    await(model.tv().refreshAll());
    QVERIFY(!TvReadings::screensaverIs(model.state().screensaverComponents, kStudyDream));
}

void TvFeaturesTest::musicPushPlaysWhatArrived()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    HelperModel model;
    w.connect(model);
    QTemporaryDir local;
    const QStringList names{"小星星 (儿歌).mp3", "refused.wav", "It's a song; $HOME.flac"};
    QList<QUrl> urls;
    for (const QString &name : names) {
        writeFile(local.filePath(name), "ID3" + name.toUtf8() + QByteArray(100000, '\x01'));
        urls.append(QUrl::fromLocalFile(local.filePath(name)));
    }
    w.tv.state().faults.failPushPath = TvMusic::folder() + "/refused.wav";

    const QList<std::optional<QString>> toasts =
        valuesOf(model, &ModelState::toast, [&] { await(model.tv().pushMusic(urls)); });

    const TvState &tv = w.tv.state();
    for (const QString &name : {names[0], names[2]})
        QCOMPARE(tv.files.value(TvMusic::folder() + "/" + name), "ID3" + name.toUtf8() + QByteArray(100000, '\x01'));
    const QStringList log = shownLines(model);
    QCOMPARE(log.size(), 3);
    QCOMPARE(log[0], "ok:已推送：" + names[0]);
    QVERIFY2(log[1].startsWith("error:推送失败：refused.wav（"), qPrintable(log[1]));
    QCOMPARE(log[2], "ok:已推送：" + names[2]);
    QVERIFY(logLines(model).filter("adb: error: failed to copy").size() == 1); // adb's words, as a detail
    QCOMPARE(toasts, (QList<std::optional<QString>>{QString("已推送 2 首，正在电视上播放")}));
    QCOMPARE(tv.foreground, QString("com.tv.brevant/com.tv.brevant.MusicActivity"));
    QCOMPARE(model.state().musicTracks, QStringList({names[2], names[0]}));
    QVERIFY(!model.state().musicBusy && model.state().busyMessage.isEmpty());

    await(model.tv().run(TvAction::musicStop));
    QCOMPARE(tv.foreground, QString("com.tv.brevant/com.tv.brevant.MainActivity"));
    QCOMPARE(model.state().toast, std::optional<QString>("已停止，回到做题界面"));
}

void TvFeaturesTest::musicEmptyListAndClear()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    w.tv.state().files.insert(TvMusic::folder() + "/old.mp3", "x");
    w.tv.state().directories.insert(TvMusic::folder());
    HelperModel model;
    w.connect(model);
    QCOMPARE(model.state().musicTracks, QStringList({"old.mp3"}));

    const QList<bool> busy = valuesOf(model, &ModelState::musicBusy, [&] { await(model.tv().pushMusic({})); });
    QCOMPARE(busy, QList<bool>({true, false}));
    QVERIFY(!model.state().toast);
    QVERIFY(w.tv.state().foreground.isEmpty());

    await(model.tv().run(TvAction::musicClear));
    QVERIFY(w.tv.state().files.isEmpty());
    QVERIFY(model.state().musicTracks.isEmpty());
    QCOMPARE(model.state().toast, std::optional<QString>("已清空电视上的音乐"));
}

void TvFeaturesTest::musicListing()
{
    IsolatedApp app;
    HelperModel model;
    settle(model);
    model.set(&ModelState::deviceSerial, QString("10.0.0.7:5555"));
    app.adb.respond("printf 'a.mp3\\nls: /x: No such file or directory\\nb c.mp3\\r\\n\\n'");
    await(model.tv().refreshAll());
    QCOMPARE(model.state().musicTracks, QStringList({"a.mp3", "b c.mp3"}));
    app.adb.respond("true");
    await(model.tv().refreshAll());
    QVERIFY(model.state().musicTracks.isEmpty());
}

void TvFeaturesTest::operationsWithoutATv()
{
    TvWorld w;
    HelperModel model;
    forgetTheTv(w, model);
    expectEachAsksForATv(model, {TvAction::adBlockOn, TvAction::adBlockOff, TvAction::quizScreensaverOn,
                                 TvAction::quizScreensaverOff, TvAction::clockInstall, TvAction::clockShow,
                                 TvAction::clockAsScreensaver, TvAction::musicPlay, TvAction::musicClear});
    model.set(&ModelState::errorText, std::nullopt);
    await(model.tv().chooseAndPushMusic());
    QCOMPARE(model.state().errorText, std::optional<QString>("先连接电视"));
    model.set(&ModelState::errorText, std::nullopt);
    model.set(&ModelState::clockOverlayRunning, true);
    await(model.tv().refreshAll());
    for (TvAction stop : {TvAction::clockHide, TvAction::musicStop})
        QVERIFY(!await(model.tv().run(stop)).ok);
    QVERIFY(!model.state().errorText && !model.state().toast);
    QVERIFY(model.state().clockOverlayRunning);
    QVERIFY(w.tv.state().serviceLog.isEmpty());
}

void TvFeaturesTest::adBlockNeverTakesTheTvOffline()
{
    TvWorld w;
    HelperModel model;
    w.connect(model);
    w.tv.state().global.insert("private_dns_mode", "opportunistic");

    // A resolver the TV cannot look up: nothing is written.
    w.tv.state().faults.unknownHosts = {"dns.adguard-dns.com"};
    QVERIFY(!await(model.tv().run(TvAction::adBlockOn)).ok);
    QVERIFY(w.tv.state().commandLog.filter("settings put").isEmpty());
    QCOMPARE(w.tv.state().global.value("private_dns_mode"), QString("opportunistic"));
    QVERIFY(model.state().errorText->startsWith("没有开启广告拦截：电视找不到广告拦截服务器 dns.adguard-dns.com"));

    // A resolver that breaks every lookup once switched on: the old settings come back.
    w.tv.state().faults.unknownHosts.clear();
    w.tv.state().faults.resolverThatFails = "dns.adguard-dns.com";
    ScopedKnob settle(AdBlock::settleMs(), 200);
    model.set(&ModelState::errorText, std::nullopt);
    QVERIFY(!await(model.tv().run(TvAction::adBlockOn)).ok);
    QCOMPARE(w.tv.state().global.value("private_dns_mode"), QString("opportunistic"));
    QCOMPARE(w.tv.state().global.value("private_dns_specifier"), QString(""));
    QCOMPARE(model.state().dnsMode, std::optional<QString>("opportunistic"));
    QVERIFY(model.state().errorText->startsWith("广告拦截没开成：开启后电视解析不了网址"));
    QVERIFY(!model.state().toast);

    // A resolver that works: on.
    w.tv.state().faults.resolverThatFails.clear();
    QVERIFY(await(model.tv().run(TvAction::adBlockOn)).ok);
    QCOMPARE(w.tv.state().global.value("private_dns_mode"), QString("hostname"));
}

// The resolver breaks lookups and the TV does not take the old mode back in
// time: the parent is told to switch private DNS off by hand, not that the
// TV can go online as before.
void TvFeaturesTest::adBlockSaysWhenTheOldSettingsDidNotComeBack()
{
    TvWorld w;
    HelperModel model;
    w.connect(model);
    w.tv.state().global.insert("private_dns_mode", "opportunistic");
    w.tv.state().faults.resolverThatFails = "dns.adguard-dns.com";
    w.tv.state().faults.stallPattern = "'opportunistic'";
    w.tv.state().faults.stallSeconds = 5;
    ScopedKnob settle(AdBlock::settleMs(), 200);
    ScopedKnob shortLimits(CommandRunner::timeLimitScale(), 0.05); // the stalled write meets its limit within seconds
    const Outcome outcome = await(model.tv().run(TvAction::adBlockOn));
    shortLimits.restore();
    settle.restore();
    QVERIFY(!outcome.ok);
    QVERIFY(model.state().errorText->startsWith("广告拦截没开成：开启后电视解析不了网址"));
    QVERIFY2(model.state().errorText->contains("原来的 DNS 设置也没能恢复"), qPrintable(*model.state().errorText));
    QVERIFY(!model.state().errorText->contains("电视可以照常上网"));
    QVERIFY(!model.state().toast);
}

// Files are judged by what they hold, not by their names.
void TvFeaturesTest::onlyMusicGoesToTheTv()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    HelperModel model;
    w.connect(model);
    QTemporaryDir local;
    writeFile(local.filePath("song.mp3"), "ID3\x04" + QByteArray(1000, 'x'));
    writeFile(local.filePath("photo.mp3"), "\x89PNG\r\n\x1a\n" + QByteArray(1000, 'x'));
    writeFile(local.filePath("notes.wav"), "not music at all");
    const QList<QUrl> urls{QUrl::fromLocalFile(local.filePath("song.mp3")), QUrl::fromLocalFile(local.filePath("photo.mp3")),
                           QUrl::fromLocalFile(local.filePath("notes.wav"))};
    QVERIFY(await(model.tv().pushMusic(urls)).ok);
    QVERIFY(w.tv.state().files.contains(TvMusic::folder() + "/song.mp3"));
    QVERIFY(!w.tv.state().files.contains(TvMusic::folder() + "/photo.mp3"));
    QVERIFY(logLines(model).contains("warn:不是电视能放的音乐，没有推送：photo.mp3"));

    // Nothing that is music: said, and nothing sent.
    w.tv.state().commandLog.clear();
    QVERIFY(!await(model.tv().pushMusic({urls[1], urls[2]})).ok);
    QVERIFY(model.state().errorText.value_or("").startsWith("选的文件里没有电视能放的音乐"));
    QVERIFY(w.tv.state().commandLog.isEmpty());
}

// On a TV without Brevant its setup, its player, its start and its default
// questions send nothing: no broadcast that nobody receives, no setting
// changed for an app that is not there.
void TvFeaturesTest::brevantsOwnWorkWaitsForBrevant()
{
    TvWorld w;
    HelperModel model;
    w.connect(model);
    const struct {
        TvAction action;
        const char *lead;
    } cases[] = {{TvAction::setUpStudy, "设置 Brevant 失败"},
                 {TvAction::launchStudy, "打开 Brevant 失败"},
                 {TvAction::musicPlay, "播放音乐失败"},
                 {TvAction::questionsReset, "恢复默认出题失败"},
                 {TvAction::quizScreensaverOn, "开启做题屏保失败"}};
    for (const auto &c : cases) {
        model.set(&ModelState::errorText, std::nullopt);
        model.set(&ModelState::toast, std::nullopt);
        QVERIFY(!await(model.tv().run(c.action)).ok);
        QCOMPARE(model.state().errorText.value_or(""), QString(c.lead) + "：电视上没有装 Brevant，先装好 Brevant。");
        QVERIFY(!model.state().toast);
    }
    const QStringList sent = w.tv.state().commandLog;
    QVERIFY2(sent.filter(QRegularExpression("^(am |settings put|cmd package set-home)")).isEmpty(), qPrintable(sent.join('\n')));
    QCOMPARE(model.state().installedVersion.shown(), QString("未安装"));

    // The flip clock as the screensaver on a TV without the clock: nothing
    // written, no success, and the window now knows the clock is missing.
    model.set(&ModelState::ticaraVersion, AppOnTv());
    model.set(&ModelState::errorText, std::nullopt);
    QVERIFY(!await(model.tv().run(TvAction::clockAsScreensaver)).ok);
    QCOMPARE(model.state().errorText.value_or(""), QString("电视上没有翻页时钟，屏保没有改。先装好翻页时钟，再把它设成屏保。"));
    QVERIFY(!model.state().toast);
    QVERIFY(model.state().ticaraVersion.isAbsent());
    QVERIFY(w.tv.state().commandLog.filter("settings put").isEmpty());
}

// A TV slow to take a setting: the parent's 取消 ends the adb child at once,
// starts no later step, and the window says what the TV has now.
void TvFeaturesTest::aStalledOperationIsCancelled()
{
    TvWorld w;
    HelperModel model;
    w.connect(model);
    w.tv.state().faults.stallPattern = "settings put global private_dns";
    w.tv.state().faults.stallSeconds = 60;
    QElapsedTimer clock;
    clock.start();
    QCoro::Task<Outcome> running = model.tv().run(TvAction::adBlockOn);
    QTRY_VERIFY_WITH_TIMEOUT(!w.tv.state().commandLog.filter("settings put global private_dns").isEmpty(), 20000);
    const qsizetype sentBeforeStop = w.tv.state().commandLog.size();
    w.tv.state().faults.stallPattern.clear(); // the read-back after the stop answers
    QVERIFY(model.state().adBusy);
    model.tv().cancel();
    const Outcome outcome = await(std::move(running));
    QVERIFY(outcome.cancelled);
    QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!model.state().adBusy);
    QVERIFY(!model.state().errorText);
    const QString toast = model.state().toast.value_or("");
    QVERIFY2(toast.startsWith("已取消。") && (toast.contains("广告拦截") || toast.contains("私人 DNS")), qPrintable(toast));
    // Nothing after the stopped write: only the read-back's questions.
    const QStringList after = w.tv.state().commandLog.mid(sentBeforeStop);
    QVERIFY2(after.filter("settings put").isEmpty(), qPrintable(after.join('\n')));
    // The next order runs as usual.
    QVERIFY(await(model.tv().run(TvAction::adBlockOff)).ok);
}

// The TV drops while Brevant is being set up: once it is back, the window
// names what was left half-done and one order finishes it.
void TvFeaturesTest::aSetupCutShortByADropIsNamedAndFinished()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    HelperModel model;
    w.connect(model);
    w.tv.state().faults.dropAfter = "settings get";
    QVERIFY(!await(model.tv().run(TvAction::setUpStudy)).ok);
    QVERIFY(!w.tv.state().homeActivity.startsWith("com.tv.brevant/"));

    w.tv.state().faults.dropAfter.clear();
    w.tv.setOnline(true);
    QVERIFY(await(model.link().connect()).ok);
    await(model.tv().refreshAll()); // as when the device check finds the TV back
    // Cut before its first change: every step is still to do.
    QCOMPARE(model.state().unfinishedOrder,
             QString("上次设置 Brevant 没做完：Brevant 已装好，还没设为电视的桌面、关掉休眠、关掉屏保、设成插电常亮。"));
    QVERIFY(await(model.tv().finishUnfinished()).ok);
    QVERIFY(w.tv.state().homeActivity.startsWith("com.tv.brevant/"));
    QCOMPARE(model.state().unfinishedOrder, QString());
    QCOMPARE(model.state().homeTaken, std::optional<bool>(true));
}

// The TV drops for a moment during the setup and answers again: the device
// check alone (no 刷新) names what is left, judged on every step of the
// setup, and 接着做完 leaves the TV set up.
void TvFeaturesTest::aShortDropIsNoticedWithoutARefresh_data()
{
    QTest::addColumn<QString>("dropAfter");
    QTest::addColumn<QString>("left");
    QTest::newRow("after the home step") << "set-home-activity"
                                         << "上次设置 Brevant 没做完：Brevant 已装好，还没关掉休眠、关掉屏保、设成插电常亮。";
    QTest::newRow("after the first setting") << "settings put system screen_off_timeout"
                                             << "上次设置 Brevant 没做完：Brevant 已装好，还没关掉屏保、设成插电常亮。";
}

void TvFeaturesTest::aShortDropIsNoticedWithoutARefresh()
{
    QFETCH(QString, dropAfter);
    QFETCH(QString, left);
    ScopedKnob quickChecks(TvLinkModel::deviceCheckIntervalMs(), 300);
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    HelperModel model;
    w.connect(model);
    w.tv.state().faults.dropAfter = dropAfter;
    QVERIFY(!await(model.tv().run(TvAction::setUpStudy)).ok);
    w.tv.state().faults.dropAfter.clear();
    w.tv.setOnline(true);

    QTRY_COMPARE_WITH_TIMEOUT(model.state().unfinishedOrder, left, 15000);
    QVERIFY(await(model.tv().finishUnfinished()).ok);
    QCOMPARE(model.state().unfinishedOrder, QString());
    const TvState &tv = w.tv.state();
    QVERIFY(tv.homeActivity.startsWith("com.tv.brevant/"));
    QCOMPARE(tv.system.value("screen_off_timeout"), QString("2147483647"));
    QCOMPARE(tv.secure.value("screensaver_enabled"), QString("0"));
    QCOMPARE(tv.global.value("stay_on_while_plugged_in"), QString("7"));
}

// The TV drops right after its private DNS was switched, before the app
// could check that names still resolve there; they do not. Once it is back
// the old setting is put back, and the parent is told.
void TvFeaturesTest::aResolverLeftUnreachableByADropIsPutBack()
{
    ScopedKnob quickChecks(TvLinkModel::deviceCheckIntervalMs(), 300);
    TvWorld w;
    HelperModel model;
    w.connect(model);
    QCOMPARE(w.tv.state().global.value("private_dns_mode", "off"), QString("off"));
    w.tv.state().faults.resolverThatFails = "dns.adguard-dns.com";
    w.tv.state().faults.dropAfter = "put global private_dns_specifier";
    QVERIFY(!await(model.tv().run(TvAction::adBlockOn)).ok);
    QCOMPARE(w.tv.state().global.value("private_dns_mode"), QString("hostname"));
    w.tv.state().faults.dropAfter.clear();
    model.set(&ModelState::errorText, std::nullopt);
    w.tv.setOnline(true);

    QTRY_COMPARE_WITH_TIMEOUT(w.tv.state().global.value("private_dns_mode"), QString("off"), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(model.state().errorText, 5000);
    QVERIFY2(model.state().errorText->contains("已经恢复原来的 DNS 设置，电视可以照常上网"), qPrintable(*model.state().errorText));
    QCOMPARE(model.state().dnsMode, std::optional<QString>("off"));
    QCOMPARE(model.state().unfinishedOrder, QString());
}

// 取消 ends the order running on the TV; the one waiting behind it is not
// asked anything and runs next.
void TvFeaturesTest::cancelEndsTheRunningOrderAndLeavesTheWaiting()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    HelperModel model;
    w.connect(model);
    w.tv.state().faults.stallPattern = "settings put global private_dns";
    w.tv.state().faults.stallSeconds = 60;
    QCoro::Task<Outcome> running = model.tv().run(TvAction::adBlockOn);
    QCoro::Task<Outcome> waiting = model.tv().run(TvAction::quizScreensaverOn);
    QTRY_VERIFY_WITH_TIMEOUT(!w.tv.state().commandLog.filter("settings put global private_dns").isEmpty(), 20000);
    QCOMPARE(model.state().tvOrderDoing, QString("正在开启广告拦截…"));
    QCOMPARE(model.state().tvOrdersWaiting, 1);
    QVERIFY(w.tv.state().commandLog.filter("screensaver").isEmpty()); // nothing of the second yet

    w.tv.state().faults.stallPattern.clear();
    model.tv().cancel();
    QVERIFY(await(std::move(running)).cancelled);
    QVERIFY(await(std::move(waiting)).ok);
    QCOMPARE(w.tv.state().secure.value("screensaver_enabled"), QString("1"));
    QCOMPARE(model.state().tvOrderDoing, QString());
    QCOMPARE(model.state().tvOrdersWaiting, 0);
}

// 取消 while the setup waits on its first setting: Brevant is home already,
// the rest is named as still to do (not as refused), and 接着做完 does it.
void TvFeaturesTest::aSetupStoppedAfterItsHomeStepIsNamed()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    HelperModel model;
    w.connect(model);
    w.tv.state().faults.stallPattern = "settings put system screen_off_timeout";
    w.tv.state().faults.stallSeconds = 60;
    QCoro::Task<Outcome> running = model.tv().run(TvAction::setUpStudy);
    QTRY_VERIFY_WITH_TIMEOUT(!w.tv.state().commandLog.filter("settings put system screen_off_timeout").isEmpty(), 20000);
    w.tv.state().faults.stallPattern.clear();
    model.tv().cancel();
    QVERIFY(await(std::move(running)).cancelled);

    QVERIFY(w.tv.state().homeActivity.startsWith("com.tv.brevant/"));
    QVERIFY(!model.state().errorText);
    QVERIFY(!logLines(model).join('\n').contains("电视没有接受"));
    QCOMPARE(model.state().unfinishedOrder,
             QString("上次设置 Brevant 没做完：Brevant 已装好，还没关掉休眠、关掉屏保、设成插电常亮。"));
    QVERIFY(await(model.tv().finishUnfinished()).ok);
    QCOMPARE(model.state().unfinishedOrder, QString());
    QCOMPARE(w.tv.state().system.value("screen_off_timeout"), QString("2147483647"));
}

QTEST_GUILESS_MAIN(TvFeaturesTest)
#include "tst_tv_features.moc"
