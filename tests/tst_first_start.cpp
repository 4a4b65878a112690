// A family's first start, end to end: an empty home, the window offscreen,
// Debian's real adb, a simulated TV that asks 「允许 USB 调试吗？」, and a
// stand-in Avahi on the test's own bus that announces it.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "models/link/FirstConnection.h"
#include "support/AdbHarness.h"
#include "support/FakeAvahi.h"
#include "ui/AppWindow.h"

using namespace TestSupport;
using namespace TvSim;

namespace {

SimulatedTv::Options asking()
{
    SimulatedTv::Options options;
    options.requireAuth = true;
    return options;
}

QString fullWidth(const QString &address)
{
    QString wide;
    for (const QChar c : address)
        wide += c.isDigit() ? QChar(char16_t(c.unicode() - u'0' + 0xFF10)) : c == QLatin1Char('.') ? QChar(0x3002) : c;
    return wide;
}

struct FirstStart {
    ScopedKnob<int> shortListen{TvLinkModel::scanListenMs(), 300};
    ScopedKnob<bool> loopback{FoundTvs::loopbackForTests(), true};
    TvWorld w{asking()};
    std::unique_ptr<FakeAvahi> avahi;
    std::unique_ptr<HelperModel> model;
    std::unique_ptr<AppWindow> window;

    FirstStart()
    {
        avahi = std::make_unique<FakeAvahi>(QList<FoundTvs::Announcement>{
            {"_androidtvremote2._tcp", "客厅电视", w.tv.address(), 6466, {}},
            {"_adb._tcp", "adb-1a2b3c", w.tv.address(), quint16(w.tv.port()), {}}});
        model = std::make_unique<HelperModel>();
        settle(*model);
        window = std::make_unique<AppWindow>(model.get(), AppWindow::Pages::whenShown);
        window->show();
    }
    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        return window->findChild<T *>(name);
    }
    QString alert() const { return model->state().errorText.value_or(QString()); }
};

}

class FirstStartTest : public QObject {
    Q_OBJECT
private slots:
    void fromNothingToALockedTv();
    void whatGoesWrongIsSaid();
};

void FirstStartTest::fromNothingToALockedTv()
{
    FirstStart f;
    QVERIFY(f.avahi->running());
    // The first page shows the steps, not the chat.
    QVERIFY(f.find("scroll-guide")->isVisible());
    QVERIFY(f.find<QLabel>("pageTitle")->text() == "连接电视");

    // 扫描 names the TV, and says its debugging answers.
    f.find<QAbstractButton>("guideScan")->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.model->state().foundTvs.size(), 1, 10000);
    // Rows show as services resolve: the TV's own name once its announcement is.
    QTRY_COMPARE_WITH_TIMEOUT(f.model->state().foundTvs.first().name, QString("客厅电视"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!f.model->state().scanning, 10000);
    QCOMPARE(f.model->state().foundTvs.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(f.model->state().foundTvs.first().debugging, 5000); // shown before it was knocked on

    // 连接 → the TV asks → the banner stays until the parent allows it.
    f.find<QAbstractButton>("connectFound")->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.find("allowBanner")->isVisible(), 15000);
    QVERIFY(f.w.tv.prompting());
    QCOMPARE(f.find<QLabel>("statusText")->text(), QString("等电视上的「允许」"));
    f.w.tv.allow();
    QTRY_VERIFY_WITH_TIMEOUT(f.model->state().deviceSerial.has_value(), 15000);
    QVERIFY(!f.find("allowBanner")->isVisible());
    QVERIFY(!f.model->state().errorText);

    // The next step in place, and the keyboard on it: 一键安装, and Brevant is the TV's home.
    QTRY_VERIFY(f.find("guideInstall")->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), f.find("guideInstall"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(f.model->state().toast.value_or(""), QString("设置完成"), 30000);
    QCOMPARE(f.w.tv.state().homeActivity, QString("com.tv.brevant/com.tv.brevant.MainActivity"));
    QTRY_COMPARE(f.find<QLabel>("guideNextTitle")->text(), QString("✓ Mi TV 4A 已经装好 Brevant"));
    QTRY_COMPARE(QApplication::focusWidget(), f.find("guideGoStudy"));
    QVERIFY(!f.find("guideLater")->isVisible());

    // 断开 is said as such, and stays so through the next device check.
    f.find<QAbstractButton>("disconnectButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.find<QLabel>("statusText")->text(), QString("已断开"), 10000);
    await(f.model->link().refreshDevice(true));
    QCOMPARE(f.find<QLabel>("statusText")->text(), QString("已断开"));
    QCOMPARE(f.model->state().awayTv, QString());
}

// A refusal on the TV, a TV that is off, an address typed with a Chinese
// input method: each ends with a plain Chinese sentence.
void FirstStartTest::whatGoesWrongIsSaid()
{
    FirstStart f;
    auto *address = f.find<QLineEdit>("guideAddress");
    ScopedKnob allowWait(FirstConnection::waitMs(), 3000);

    QTimer::singleShot(1500, [&f] { f.w.tv.deny(); });
    address->setText(f.w.tv.serial());
    QTest::keyClick(address, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(f.alert().startsWith("电视没有允许这台电脑连接"), 20000);
    QVERIFY(!f.find("allowBanner")->isVisible());
    f.model->set(&ModelState::errorText, std::nullopt);

    // Nothing listens at this address: the TV is off (or elsewhere).
    address->setText(freshLoopbackAddress().toString());
    QTest::keyClick(address, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(f.alert().startsWith("连接失败："), 40000);
    // What to check, said once.
    QVERIFY2(f.alert().count("WiFi") <= 1 && f.alert().count("ADB 调试") <= 1 && f.alert().contains("再连"), qPrintable(f.alert()));
    f.model->set(&ModelState::errorText, std::nullopt);

    // Full-width digits and 。 are the address as meant; a Chinese comma is not.
    address->setText(fullWidth(f.w.tv.address()) + "：" + fullWidth(QString::number(f.w.tv.port())));
    QTest::keyClick(address, Qt::Key_Return);
    QTRY_COMPARE(f.model->state().ip, f.w.tv.serial());
    address->setText("192，168，1，20");
    QTest::keyClick(address, Qt::Key_Return);
    QTRY_VERIFY(f.alert().startsWith("电视地址里有「，」"));
}

QTEST_MAIN(FirstStartTest)
#include "tst_first_start.moc"
