// The window closed while 一键安装 runs on the TV: the parent is asked first,
// and an order cut by quitting anyway is judged at the next start and can be
// finished (real adb, the simulated TV, the window offscreen).
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include "models/tv/OrderJournal.h"
#include "support/AdbHarness.h"
#include "ui/AppWindow.h"

using namespace TestSupport;
using TvSim::SimulatedTv;

class ClosedMidOrderTest : public QObject {
    Q_OBJECT
private slots:
    void quittingMidInstallIsAskedAndFinishedAtTheNextStart();
    void waitingForTheOrderClosesWhenItEnds();
};

namespace {

QMessageBox *question(QWidget *window)
{
    for (QMessageBox *box : window->findChildren<QMessageBox *>())
        if (box->isVisible() && box->text() == QString("电视上的事还没做完"))
            return box;
    return nullptr;
}

void press(QMessageBox *box, const QString &choice)
{
    for (QAbstractButton *button : box->buttons())
        if (button->text() == choice)
            return button->click();
    QFAIL(qPrintable("no button " + choice));
}

}

void ClosedMidOrderTest::quittingMidInstallIsAskedAndFinishedAtTheNextStart()
{
    TvWorld w;
    w.tv.state().faults.stallPattern = "set-home-activity";
    w.tv.state().faults.stallSeconds = 60;
    {
        auto model = std::make_unique<HelperModel>();
        w.connect(*model);
        auto window = std::make_unique<AppWindow>(model.get(), AppWindow::Pages::whenShown);
        window->show();
        QCoro::Task<Outcome> install = model->tv().run(TvAction::installAndSetUpStudy);
        QTRY_VERIFY_WITH_TIMEOUT(!w.tv.state().commandLog.filter("set-home-activity").isEmpty(), 30000);
        QVERIFY(w.tv.state().packages.contains("com.tv.brevant"));

        window->close();
        QTRY_VERIFY(question(window.get()));
        QVERIFY(window->isVisible()); // nothing closes before the parent answers
        press(question(window.get()), "现在退出");
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(!OrderJournal::load().isEmpty()); // what was running is on disk
        // The app is gone with the TV half set up: Brevant there, its launcher still home.
        window.reset();
        model.reset();
    }
    QVERIFY(!w.tv.state().homeActivity.startsWith("com.tv.brevant/"));
    w.tv.state().faults.stallPattern.clear();

    // The next start: the window says the lock is not on, and offers to finish.
    HelperModel again;
    w.connect(again);
    QTRY_VERIFY_WITH_TIMEOUT(again.state().unfinishedOrder.startsWith("上次设置 Brevant 没做完：Brevant 已装好，还没设为电视的桌面"), 15000);
    QVERIFY(!StateRules::brevantGuards(again.state()));
    QVERIFY(await(again.tv().finishUnfinished()).ok);
    QVERIFY(w.tv.state().homeActivity.startsWith("com.tv.brevant/"));
    QCOMPARE(again.state().unfinishedOrder, QString());
    QVERIFY(StateRules::brevantGuards(again.state()));
    QVERIFY(OrderJournal::load().isEmpty());
}

void ClosedMidOrderTest::waitingForTheOrderClosesWhenItEnds()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    HelperModel model;
    w.connect(model);
    AppWindow window(&model, AppWindow::Pages::whenShown);
    window.show();
    w.tv.state().faults.stallPattern = "put global private_dns_specifier";
    w.tv.state().faults.stallSeconds = 1.5;
    QCoro::Task<Outcome> on = model.tv().run(TvAction::adBlockOn);
    QTRY_VERIFY_WITH_TIMEOUT(!w.tv.state().commandLog.filter("private_dns_specifier").isEmpty(), 20000);
    window.close();
    QTRY_VERIFY(question(&window));
    press(question(&window), "做完再退出");
    QTest::qWait(100);
    QVERIFY(window.isVisible());
    QVERIFY(await(std::move(on)).ok);
    QTRY_VERIFY(!window.isVisible());
    QCOMPARE(w.tv.state().global.value("private_dns_mode"), QString("hostname"));
}

QTEST_MAIN(ClosedMidOrderTest)
#include "tst_closed_mid_order.moc"
