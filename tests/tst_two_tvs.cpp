// Two TVs known to adb: orders go to the parent's TV or nowhere.
#include <QTest>

#include "core/AppPreferences.h"
#include "models/HelperModel.h"
#include "support/AdbHarness.h"
#include "support/LogText.h"

using namespace TestSupport;
using TvSim::SimulatedTv;

class TwoTvsTest : public QObject {
    Q_OBJECT
private slots:
    void theParentsTvAwayNothingReachesTheOther();
    void aFirstStartWithOneTvTakesIt();
    void cancelStopsOnlyTheShownTvsOrder();
};

namespace {

std::unique_ptr<SimulatedTv> bedroomTv()
{
    SimulatedTv::Options options;
    options.address = freshLoopbackAddress();
    options.model = "Bedroom_TV";
    auto tv = std::make_unique<SimulatedTv>(options);
    return tv->start() ? std::move(tv) : nullptr;
}

bool listedOffline(TvWorld &w)
{
    for (int i = 0; i < 50; ++i) {
        if (w.adb.run({"devices"}).out.contains(w.tv.serial() + "\toffline"))
            return true;
        QTest::qWait(100);
    }
    return false;
}

}

void TwoTvsTest::theParentsTvAwayNothingReachesTheOther()
{
    TvWorld w;
    const auto bedroom = bedroomTv();
    QVERIFY(bedroom && w.adb.connect(*bedroom));
    HelperModel model;
    w.connect(model);
    QCOMPARE(model.state().deviceSerial, std::optional(w.tv.serial()));

    // The living-room TV goes to sleep and stays away.
    w.tv.setOnline(false);
    QVERIFY(listedOffline(w));
    await(model.link().refreshDevice(true));
    QVERIFY(!model.state().deviceSerial);
    QCOMPARE(model.state().awayTv, w.tv.serial());
    QCOMPARE(model.state().otherTvs, QList<DeviceList::Device>({{bedroom->serial(), "Bedroom TV"}}));
    QVERIFY(logLines(model).contains("warn:你的电视 " + w.tv.serial() + " 连不上；还连着：Bedroom TV。要用哪台，请在右上角点「改用」。"));

    // Orders from the window, a link and the agent reach no TV at all.
    bedroom->state().commandLog.clear();
    QVERIFY(!await(model.tv().run(TvAction::adBlockOn)).ok);
    await(model.handleDeepLink(QUrl("quorrel://install?app=ads")));
    await(model.agent().perform("set_adblock", {{"enabled", true}}));
    QVERIFY(bedroom->state().commandLog.isEmpty());
    QVERIFY(bedroom->state().global.value("private_dns_mode") != QString("hostname"));

    // Only the parent's own choice switches.
    await(model.link().switchTo(bedroom->serial()));
    QCOMPARE(model.state().deviceSerial, std::optional(bedroom->serial()));
    QVERIFY(model.state().otherTvs.isEmpty() && model.state().awayTv.isEmpty());
    QCOMPARE(AppPreferences::value(AppPreferences::lastConnectedKey), std::optional(bedroom->serial()));
    QVERIFY(await(model.tv().run(TvAction::adBlockOn)).ok);
    QCOMPARE(bedroom->state().global.value("private_dns_mode"), QString("hostname"));
}

void TwoTvsTest::aFirstStartWithOneTvTakesIt()
{
    TvWorld w;
    QVERIFY(w.adb.connect(w.tv));
    HelperModel model;
    settle(model);
    QCOMPARE(model.state().deviceSerial, std::optional(w.tv.serial()));
    QVERIFY(model.state().otherTvs.isEmpty());
}

// The parent switched TVs while an order ran on the first: 取消 stops the
// order the busy line names, on the TV shown, and the other TV's order ends
// as it would have.
void TwoTvsTest::cancelStopsOnlyTheShownTvsOrder()
{
    TvWorld w;
    const auto bedroom = bedroomTv();
    QVERIFY(bedroom && w.adb.connect(*bedroom));
    HelperModel model;
    w.connect(model);
    // The living room's 一键安装, held at its home step for a moment.
    w.tv.state().faults.stallPattern = "set-home-activity";
    w.tv.state().faults.stallSeconds = 1.5;
    QCoro::Task<Outcome> living = model.tv().run(TvAction::installAndSetUpStudy);
    QTRY_VERIFY_WITH_TIMEOUT(!w.tv.state().commandLog.filter("set-home-activity").isEmpty(), 20000);

    await(model.link().switchTo(bedroom->serial()));
    QCOMPARE(model.state().deviceSerial, std::optional(bedroom->serial()));
    bedroom->state().faults.stallPattern = "put global private_dns_mode";
    bedroom->state().faults.stallSeconds = 20;
    QCoro::Task<Outcome> shown = model.tv().run(TvAction::adBlockOn);
    QTRY_VERIFY(!bedroom->state().commandLog.filter("private_dns_mode hostname").isEmpty());
    QCOMPARE(model.state().tvOrderSerial, std::optional(bedroom->serial()));

    model.tv().cancel();
    QVERIFY(await(std::move(shown)).cancelled);
    const Outcome other = await(std::move(living));
    QVERIFY2(other.ok, qPrintable(other.message));
    QVERIFY(w.tv.state().packages.contains("com.tv.brevant"));
    QVERIFY(w.tv.state().homeActivity.startsWith("com.tv.brevant/"));
}

QTEST_GUILESS_MAIN(TwoTvsTest)
#include "tst_two_tvs.moc"
