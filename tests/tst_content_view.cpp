// The real window over a real model, offscreen.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QUuid>
#include <QTextBlock>

#include "support/TestSupport.h"
#include "ui/AppWindow.h"
#include "ui/BalanceText.h"
#include "ui/Kit.h"

using namespace TestSupport;
using BalanceInput = BalanceText::Input;
Q_DECLARE_METATYPE(BalanceInput)

class ContentViewTest : public QObject {
    Q_OBJECT
private slots:
    void connectionStatus();
    void balanceLines_data();
    void balanceLines();
    void balanceBoxFollowsTheModel();
    void tabRowsSwitchThePage();
    void toastTimerAndReplacement();
    void toastStaysOverThePage();
    void stopStaysPutWhileTheBusyTextGrows();
    void closingTheAlertClearsTheError();
    void outsideTextIsShownAsPlainText();
    void logPanelKeepsTheNewest500();
};

namespace {
template <typename T>
T *child(QWidget &window, const char *name)
{
    return window.findChild<T *>(QString::fromLatin1(name));
}
}

void ContentViewTest::connectionStatus()
{
    IsolatedApp app;
    HelperModel model;
    settle(model);
    AppWindow window(&model);
    window.show();
    auto *status = child<QLabel>(window, "statusText");
    auto *disconnect = child<QAbstractButton>(window, "disconnectButton");
    QCOMPARE(status->text(), QString("电视未连接"));
    QVERIFY(child<QLabel>(window, "statusDot")->styleSheet().contains(Kit::Color::dim.name()));
    QVERIFY(!disconnect->isVisible());

    model.set(&ModelState::deviceSerial, QString("192.168.1.20:5555"));
    model.set(&ModelState::deviceName, QString("Mi TV 4A"));
    QCOMPARE(status->text(), QString("已连接 Mi TV 4A"));
    QVERIFY(child<QLabel>(window, "statusDot")->styleSheet().contains(Kit::Color::green.name()));
    QVERIFY(disconnect->isVisible());
    model.set(&ModelState::deviceName, QString());
    QCOMPARE(status->text(), QString("已连接 192.168.1.20:5555"));

    // What a drop left half-done shows under the TV line, with the way to finish it.
    auto *unfinished = child<QWidget>(window, "unfinishedOrder");
    QVERIFY(!unfinished->isVisible());
    model.set(&ModelState::unfinishedOrder, QString("上次设置 Brevant 没做完：Brevant 已装好，还没设为电视的桌面。"));
    QVERIFY(unfinished->isVisible());
    QCOMPARE(child<QLabel>(window, "unfinishedText")->text(), model.state().unfinishedOrder);
    QVERIFY(child<QAbstractButton>(window, "finishUnfinished")->isVisible());
    model.set(&ModelState::unfinishedOrder, QString());
    QVERIFY(!unfinished->isVisible());
}

void ContentViewTest::balanceLines_data()
{
    QTest::addColumn<BalanceInput>("in");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("used");
    QTest::newRow("invalid key beats a balance") << BalanceInput{true, 3.8, 1.2, {}, false, true} << "Key 无效" << "已用 $1.20";
    QTest::newRow("balance") << BalanceInput{false, 3.8, 0.0, {}, false, true} << "$3.80 可用" << "";
    QTest::newRow("trial, nothing known") << BalanceInput{false, {}, {}, {}, true, true} << "试用额度" << "";
    QTest::newRow("own key, an error") << BalanceInput{false, {}, {}, QString("查不到额度"), false, true} << "查不到额度" << "";
    QTest::newRow("own key, nothing known") << BalanceInput{false, {}, {}, {}, false, true} << "未知" << "";
    QTest::newRow("no key") << BalanceInput{false, {}, 2.5, QString("未配置 Key"), false, false} << "未配置" << "已用 $2.50";
}

void ContentViewTest::balanceLines()
{
    QFETCH(BalanceInput, in);
    QTEST(BalanceText::balanceLine(in), "line");
    QTEST(BalanceText::usedLine(in).value_or(""), "used");
}

void ContentViewTest::balanceBoxFollowsTheModel()
{
    IsolatedApp app;
    writeFile(app.resource("info.json"), R"({"TrialAPIKey":"sk-trial"})");
    HelperModel model;
    settle(model);
    AppWindow window(&model);
    window.show();
    auto *line = child<QLabel>(window, "balanceLine");
    QVERIFY(child<QLabel>(window, "trialBadge")->isVisible());
    model.set(&ModelState::balanceUSD, 3.8);
    model.set(&ModelState::usedUSD, 0.0);
    QCOMPARE(line->text(), QString("$3.80 可用"));
    QVERIFY(!child<QLabel>(window, "usedLine")->isVisible());
    model.set(&ModelState::keyInvalid, true);
    model.set(&ModelState::usedUSD, 1.2);
    QCOMPARE(line->text(), QString("Key 无效"));
    QCOMPARE(line->palette().color(QPalette::WindowText), Kit::Color::red);
    QCOMPARE(child<QLabel>(window, "usedLine")->text(), QString("已用 $1.20"));
    model.set(&ModelState::apiKey, QString("sk-own"));
    QVERIFY(!child<QLabel>(window, "trialBadge")->isVisible());
}

void ContentViewTest::tabRowsSwitchThePage()
{
    IsolatedApp app;
    HelperModel model;
    settle(model);
    AppWindow window(&model);
    window.show();
    QTest::mouseClick(child<QAbstractButton>(window, "tabRow-music"), Qt::LeftButton);
    QCOMPARE(model.state().tab, Tab::music);
    QTest::mouseClick(child<QAbstractButton>(window, "tabRow-agent"), Qt::LeftButton);
    QCOMPARE(model.state().tab, Tab::agent);
    child<QAbstractButton>(window, "rechargeButton")->click();
    QVERIFY(model.state().showRecharge);
}

void ContentViewTest::toastTimerAndReplacement()
{
    IsolatedApp app;
    HelperModel model;
    settle(model);
    AppWindow window(&model);
    window.show();
    auto *toast = child<QLabel>(window, "toast");
    QElapsedTimer clock;
    clock.start();
    model.set(&ModelState::toast, QString("安装成功"));
    QVERIFY(toast->isVisible());
    QVERIFY(toast->testAttribute(Qt::WA_TransparentForMouseEvents));
    QTest::qWait(1500);
    model.set(&ModelState::toast, QString("设置完成"));
    QCOMPARE(toast->text(), QString("设置完成"));
    QTRY_VERIFY_WITH_TIMEOUT(!model.state().toast, 3000);
    const qint64 shown = clock.elapsed();
    QVERIFY2(shown >= 2700 && shown < 3400, qPrintable(QString::number(shown))); // 2.6 s from the first text + fade
    QVERIFY(!toast->isVisible());
}

// A toast leaves the heading, the TV line and the sidebar readable, and a
// long one wraps within the page instead of running across the window.
void ContentViewTest::toastStaysOverThePage()
{
    IsolatedApp app;
    HelperModel model;
    settle(model);
    AppWindow window(&model);
    window.resize(960, 720);
    window.show();
    QApplication::processEvents();
    auto rectOf = [&window](const char *name) {
        QWidget *w = child<QWidget>(window, name);
        return QRect(w->mapTo(&window, QPoint(0, 0)), w->size());
    };
    auto *toast = child<QLabel>(window, "toast");
    for (const QString &text : {QString("安装成功"),
                                QString("推送失败：电视拒绝了这次安装（INSTALL_FAILED_VERIFICATION_FAILURE），").repeated(3)}) {
        model.set(&ModelState::toast, text);
        const QRect shown = toast->geometry();
        QVERIFY2(!shown.intersects(rectOf("pageTitle")), qPrintable(text));
        QVERIFY(!shown.intersects(rectOf("statusText")));
        QVERIFY(!shown.intersects(rectOf("sidebar")));
        QVERIFY(rectOf("pageArea").contains(shown));
        // At the foot of the page, clear of the cards' headings at its top.
        QVERIFY(shown.top() > rectOf("pageArea").center().y());
        QVERIFY(toast->height() >= toast->heightForWidth(toast->width())); // every line of it
        model.set(&ModelState::toast, std::nullopt);
    }
}

// 取消 stays where the pointer is while the seconds count up or the text changes.
void ContentViewTest::stopStaysPutWhileTheBusyTextGrows()
{
    IsolatedApp app;
    HelperModel model;
    settle(model);
    AppWindow window(&model);
    window.show();
    auto *stop = child<QWidget>(window, "stopActivity");
    model.set(&ModelState::busyMessage, QString("正在安装…"));
    QApplication::processEvents();
    QVERIFY(stop->isVisible());
    const QPoint at = stop->mapTo(&window, QPoint(0, 0));
    model.set(&ModelState::busyMessage, QString("正在安装 Brevant 到 Mi TV 4A…（128 秒）"));
    QApplication::processEvents();
    QCOMPARE(stop->mapTo(&window, QPoint(0, 0)), at);
}

void ContentViewTest::closingTheAlertClearsTheError()
{
    IsolatedApp app;
    HelperModel model;
    settle(model);
    AppWindow window(&model);
    window.show();
    model.set(&ModelState::errorText, QString("先连接电视"));
    auto *alert = window.findChild<QMessageBox *>("errorAlert");
    QVERIFY(alert);
    QCOMPARE(alert->windowTitle(), QString("提示"));
    QCOMPARE(alert->text(), QString("先连接电视"));
    QCOMPARE(alert->buttons().first()->text(), QString("知道了"));
    alert->buttons().first()->click();
    QVERIFY(!model.state().errorText);

    model.set(&ModelState::errorText, QString("再来一次"));
    window.findChild<QMessageBox *>("errorAlert")->reject(); // Escape, or the window's close button
    QVERIFY(!model.state().errorText);
}

void ContentViewTest::outsideTextIsShownAsPlainText()
{
    // An AI service answering 500 with a link, a chat line, a toast: all shown as the characters they are.
    IsolatedApp app;
    HelperModel model;
    settle(model);
    AppWindow window(&model);
    window.show();
    const QString markup = R"(<b>x</b><a href="http://127.0.0.1:9/">y</a>)";
    model.set(&ModelState::errorText, "接口返回 500：" + markup);
    auto *alert = window.findChild<QMessageBox *>("errorAlert");
    QVERIFY(alert);
    auto *alertLabel = alert->findChild<QLabel *>("qt_msgbox_label");
    QVERIFY(alertLabel);
    QCOMPARE(alertLabel->textFormat(), Qt::PlainText);
    QCOMPARE(alertLabel->text(), "接口返回 500：" + markup);
    alert->reject();

    model.set(&ModelState::toast, markup);
    model.set(&ModelState::agentMessages, QList<AgentMsg>{AgentMsg{QUuid::createUuid(), "assistant", markup}});
    model.set(&ModelState::tab, Tab::agent);
    QApplication::processEvents();
    int checked = 0;
    for (QLabel *label : window.findChildren<QLabel *>()) {
        if (label->text() != markup)
            continue;
        QCOMPARE(label->textFormat(), Qt::PlainText);
        ++checked;
    }
    QVERIFY2(checked >= 2, qPrintable(QString::number(checked))); // the toast and the bubble
}

void ContentViewTest::logPanelKeepsTheNewest500()
{
    IsolatedApp app;
    HelperModel model;
    settle(model);
    AppWindow window(&model);
    window.show();
    QTRY_VERIFY(window.findChild<QPlainTextEdit *>("logView")); // made once the window has painted
    auto *log = child<QPlainTextEdit>(window, "logView");
    for (int i = 1; i <= 600; ++i)
        model.log(LogKind::info, QString("line %1").arg(i));
    QCOMPARE(log->document()->blockCount(), 500);
    QVERIFY(log->document()->lastBlock().text().endsWith("line 600"));
    QVERIFY(log->document()->firstBlock().text().endsWith("line 101"));
    QCOMPARE(log->verticalScrollBar()->value(), log->verticalScrollBar()->maximum());
    model.board().clearLogs();
    QVERIFY(log->toPlainText().isEmpty());
    model.log(LogKind::ok, "again");
    QCOMPARE(log->document()->blockCount(), 1);
}

QTEST_MAIN(ContentViewTest)
#include "tst_content_view.moc"
