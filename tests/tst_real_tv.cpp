// What real TVs do that a simulator written from the documentation did not:
// the prompt a TV shows a computer it has never seen, `am` exiting 255 for a
// service it did stop, and the launcher chooser of a TV with two launchers.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include "core/AppPreferences.h"
#include "features/TvOriginals.h"
#include "models/HelperModel.h"
#include "models/link/BoardPort.h"
#include "models/link/FirstConnection.h"
#include "support/AdbHarness.h"
#include "support/LogText.h"

using namespace TestSupport;
using TvSim::SimulatedTv;

class RealTvTest : public QObject {
    Q_OBJECT
private slots:
    void aTvThatAsksFirst_data();
    void aTvThatAsksFirst();
    void alreadyConnectedIsNotAConnection();
    void stoppingTheClock_data();
    void stoppingTheClock();
    void theChooserIsNeverKept();
    void startReadsEachStateOnce();
    void aFrozenTvIsFoundOutInSeconds();
    void theSilenceWatchEndsOnlyASilentTv_data();
    void theSilenceWatchEndsOnlyASilentTv();
};

namespace {

SimulatedTv::Options asking()
{
    SimulatedTv::Options options;
    options.requireAuth = true;
    return options;
}

}

void RealTvTest::aTvThatAsksFirst_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::newRow("the parent allows it") << true;
    QTest::newRow("the parent refuses") << false;
}

// A link that starts the app reaches a TV that has never seen this computer:
// the parent is told to press 允许 on the TV, and the order goes on once they
// have (or says what to do next when they refuse).
void RealTvTest::aTvThatAsksFirst()
{
    QFETCH(bool, allowed);
    TvWorld w(asking());
    AppPreferences::setValue(AppPreferences::lastConnectedKey, w.tv.serial());
    ScopedKnob allowWait(FirstConnection::waitMs(), 5000);
    HelperModel model(nullptr, HelperModel::Startup::onStart);
    QStringList waited;
    QObject::connect(&model.board(), &StateBoard::changed, [&](Field f) {
        if (f == Field::waitingForAllow)
            waited.append(model.state().waitingForAllow);
    });
    QTimer::singleShot(1500, [&] {
        QVERIFY(w.tv.prompting());
        if (allowed)
            w.tv.allow();
        else
            w.tv.deny();
    });

    await(model.handleDeepLink(QUrl("quorrel://study")));
    allowWait.restore();

    QCOMPARE(waited.value(0), w.tv.serial()); // the banner, from the first answer to the last
    QCOMPARE(waited.value(1), QString());
    QVERIFY(logLines(model).contains("warn:" + FirstConnection::prompt));
    if (allowed) {
        QVERIFY2(!model.state().errorText, qPrintable(model.state().errorText.value_or("")));
        QCOMPARE(model.state().deviceSerial, std::optional(w.tv.serial()));
        QVERIFY(w.tv.state().packages.contains("com.tv.brevant"));
        QCOMPARE(model.state().installedVersion.shown(), QString("6.2"));
    } else {
        // The refusal stays on show; the link that came after it is kept and said beside it.
        QVERIFY2(model.state().errorText.value_or("").contains("电视没有允许这台电脑连接")
                     && model.state().errorText.value_or("").contains("先记下了"),
                 qPrintable(model.state().errorText.value_or("")));
        QVERIFY(!model.state().deviceSerial);
        QVERIFY(!w.tv.state().packages.contains("com.tv.brevant"));
        // The refused connection is dropped: the next 连接 is a new one, and the TV asks again.
        QVERIFY(!w.adb.run({"devices"}).out.contains(w.tv.serial()));
    }
    QVERIFY(!model.state().connecting && model.state().busyMessage.isEmpty());
}

// adb answers "already connected" to a TV it lists unauthorized: that TV is
// not connected, and the parent is asked to allow it.
void RealTvTest::alreadyConnectedIsNotAConnection()
{
    TvWorld w(asking());
    QVERIFY(w.adb.run({"connect", w.tv.serial()}).out.contains("failed to authenticate"));
    HelperModel model;
    settle(model);
    ScopedKnob allowWait(FirstConnection::waitMs(), 1500);
    model.set(&ModelState::ip, w.tv.serial());
    const Outcome connected = await(model.link().connect());
    allowWait.restore();

    QVERIFY(!connected.ok);
    QVERIFY(!model.state().deviceSerial);
    QVERIFY(!logLines(model).contains("ok:already connected to " + w.tv.serial()));
    QVERIFY(model.state().errorText.value_or("").startsWith("电视没有允许这台电脑连接"));
    // The wait ran out: that connection is dropped, not left listed unauthorized.
    QVERIFY(!w.adb.run({"devices"}).out.contains(w.tv.serial()));
}

void RealTvTest::stoppingTheClock_data()
{
    QTest::addColumn<int>("sdk");
    QTest::newRow("Android 11: am exits 255") << 30;
    QTest::newRow("Android 7: am exits 0") << 25;
}

void RealTvTest::stoppingTheClock()
{
    QFETCH(int, sdk);
    SimulatedTv::Options options;
    options.sdk = sdk;
    TvWorld w(options);
    w.tv.install(SimulatedTv::ticaraClock());
    HelperModel model;
    w.connect(model);
    QVERIFY(await(model.tv().run(TvAction::clockShow)).ok);
    QVERIFY(model.state().clockOverlayRunning);

    QVERIFY(await(model.tv().run(TvAction::clockHide)).ok);
    QCOMPARE(model.state().toast, std::optional<QString>("翻页时钟已关闭"));
    QVERIFY(!model.state().errorText);
    QVERIFY(!model.state().clockOverlayRunning);
    QVERIFY(w.tv.state().runningServices.isEmpty());
}

// Two launchers, none preferred: the TV answers the home question with its
// chooser, which is no launcher to keep or to put back.
void RealTvTest::theChooserIsNeverKept()
{
    SimulatedTv::Options options;
    options.secondLauncher = true;
    TvWorld w(options);
    w.tv.install(SimulatedTv::brevant());
    HelperModel model;
    w.connect(model);
    QVERIFY(w.adb.shell(w.tv, "cmd package resolve-activity --brief -a android.intent.action.MAIN -c "
                              "android.intent.category.HOME").out.contains("ResolverActivity"));

    await(model.tv().run(TvAction::setUpStudy));
    QVERIFY(!TvOriginals::kept(w.tv.serial()).contains(TvOriginals::homeName));

    model.board().setAsker([](Question) -> QCoro::Task<int> { co_return 0; }); // remove and put back what was kept
    QVERIFY(await(model.tv().run(TvAction::uninstallStudy)).ok);
    QVERIFY(w.tv.state().commandLog.filter("ResolverActivity").isEmpty());
    QVERIFY(TvOriginals::kept(w.tv.serial()).isEmpty());
}

// Reconnecting the TV used last time reads what the window shows once, not
// once for the TV found and again for the start-up.
void RealTvTest::startReadsEachStateOnce()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    AppPreferences::setValue(AppPreferences::lastConnectedKey, w.tv.serial());
    HelperModel model;
    settle(model);
    QCOMPARE(model.state().installedVersion.shown(), QString("6.2"));
    const QStringList log = w.tv.state().commandLog;
    for (const char *read : {"get global private_dns_mode", "get secure screensaver_enabled",
                             "dumpsys package com.tv.brevant", "ls -1"})
        QVERIFY2(log.filter(read).size() == 1, read);
}

// A TV asleep with its connection open takes commands and answers none: the
// order ends within seconds, the next one at once, and the TV takes orders
// again once a device check finds it answering.
void RealTvTest::aFrozenTvIsFoundOutInSeconds()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    HelperModel model;
    w.connect(model);
    w.tv.state().faults.frozen = true;

    QElapsedTimer clock;
    clock.start();
    await(model.handleDeepLink(QUrl("quorrel://study")));
    QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(model.state().errorText.value_or("").contains("电视没有回应（可能休眠了）"),
             qPrintable(model.state().errorText.value_or("")));
    QCOMPARE(model.state().silentTv, w.tv.serial());

    clock.restart();
    QVERIFY(!await(model.tv().run(TvAction::adBlockOn)).ok);
    QVERIFY(clock.elapsed() < 1000);

    // Music from the computer to a TV that answers nothing: said, not silent.
    QTemporaryDir local;
    writeFile(local.filePath("歌.mp3"), "ID3" + QByteArray(1000, 'a'));
    model.set(&ModelState::errorText, std::nullopt);
    QVERIFY(!await(model.tv().pushMusic({QUrl::fromLocalFile(local.filePath("歌.mp3"))})).ok);
    QVERIFY2(model.state().errorText.value_or("").startsWith("音乐没有推到电视：电视没有回应（可能休眠了）"),
             qPrintable(model.state().errorText.value_or("")));

    w.tv.state().faults.frozen = false;
    await(model.link().refreshDevice(true));
    QVERIFY(model.state().silentTv.isEmpty());
    QVERIFY(await(model.tv().run(TvAction::adBlockOn)).ok);
}

// The watch on a long command, with short limits: a TV that answers nothing
// has its command ended soon after the watch asks; a TV that answers the
// watch but takes long over the command itself keeps it running to its answer.
void RealTvTest::theSilenceWatchEndsOnlyASilentTv_data()
{
    QTest::addColumn<bool>("frozen");
    QTest::newRow("asleep with its connection open") << true;
    QTest::newRow("awake, slow over this command") << false;
}

void RealTvTest::theSilenceWatchEndsOnlyASilentTv()
{
    QFETCH(bool, frozen);
    ScopedKnob probeAfter(BoardPort::probeAfterMs(), 300);
    ScopedKnob probeLimit(BoardPort::probeLimitMs(), 1000);
    TvWorld w;
    HelperModel model;
    w.connect(model);
    if (frozen) {
        w.tv.state().faults.frozen = true;
    } else {
        w.tv.state().faults.stallPattern = "echo slow";
        w.tv.state().faults.stallSeconds = 2.5;
    }
    const TvSession tv(w.tv.serial(), model.link().port());
    QElapsedTimer clock;
    clock.start();
    const CmdResult result = await(tv.shell("echo slow", 20));
    const qint64 took = clock.elapsed();
    if (frozen) {
        QVERIFY(result.noAnswer);
        QVERIFY2(took < 3000, qPrintable(QString::number(took)));
        QCOMPARE(model.state().silentTv, w.tv.serial());
    } else {
        QVERIFY2(!result.noAnswer && result.ok(), qPrintable(result.text()));
        QCOMPARE(result.out.trimmed(), QString("slow"));
        QVERIFY2(took >= 2500, qPrintable(QString::number(took)));
        QCOMPARE(model.state().silentTv, QString());
        QVERIFY(w.tv.state().commandLog.filter("echo ok").size() >= 2); // the watch asked, and was answered
    }
}

QTEST_GUILESS_MAIN(RealTvTest)
#include "tst_real_tv.moc"
