// The pages and sheets, driven over a real model offscreen.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextBlock>
#include <QAbstractTextDocumentLayout>
#include <QTextLayout>
#include <QInputMethodEvent>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "core/AppPreferences.h"
#include "support/FakeHttpService.h"
#include "support/LogText.h"
#include "support/TestSupport.h"
#include "ui/AppWindow.h"
#include "ui/FirstFrame.h"
#include "ui/FocusRing.h"
#include "ui/Kit.h"
#include "ui/sheets/Sheets.h"

using namespace TestSupport;

namespace {

// A window over a settled model, with an isolated app around it.
struct Window {
    IsolatedApp app;
    std::unique_ptr<HelperModel> model;
    std::unique_ptr<AppWindow> window;
    // The pages as a parent sees them once a TV was connected before; with
    // `firstStart`, as on the very first start (the guide over them).
    explicit Window(AppWindow::Pages pages = AppWindow::Pages::all, bool firstStart = false)
    {
        app.env.set("BR_ADB", "/nonexistent"); // the TV below is set by hand and stays
        model = std::make_unique<HelperModel>();
        settle(*model);
        if (!firstStart)
            model->set(&ModelState::guideShown, false);
        window = std::make_unique<AppWindow>(model.get(), pages);
        window->show();
    }
    HelperModel &m() { return *model; }
    template <typename T = QWidget>
    T *find(const QString &name, const char *within = nullptr) const
    {
        QWidget *root = within ? window->findChild<QWidget *>(QString::fromUtf8(within)) : window.get();
        return root ? root->findChild<T *>(name) : nullptr;
    }
    QString text(const QString &name, const char *within = nullptr) const { return find<QLabel>(name, within)->text(); }
    void connectTv()
    {
        m().set(&ModelState::deviceSerial, QString("10.0.0.7:5555"));
        m().set(&ModelState::deviceName, QString("Mi TV 4A"));
    }
};

}

class PagesTest : public QObject {
    Q_OBJECT
private slots:
    void agentPage();
    void agentBusyLine_data();
    void agentBusyLine();
    void buttonsThatNeedBrevant_data();
    void buttonsThatNeedBrevant();
    void noTvNoStaleState();
    void fieldsFollowEveryChange_data();
    void fieldsFollowEveryChange();
    void chatBubblesFitTheirTextAndTheNewestIsShown();
    void storeCards();
    void studyPage();
    void featurePages();
    void tvPagesNeedATv();
    void modelPickerSaves();
    void qrCodeReadsBack();
    void rechargeSheetSavesAndCloses();
    void updateSheet();
    void updateSheetOfAPackagedCopy();
    void busyLineOnEveryTab();
    void theAllowBannerStaysWhileTheTvAsks();
    void everyControlByKeyboard();
    void tabFollowsTheScreen_data();
    void tabFollowsTheScreen();
    void focusedFilledButtonsShowTheirRing_data();
    void focusedFilledButtonsShowTheirRing();
    void pageKeysCloseTheGuide();
    void theKeyboardGoesOnToTheNextStep();
    void anEmptyKeyIsAskedFor();
    void theFirstStartLeadsToATv();
    void everyControlHasAnAccessibleName();
    void shortPagesHaveNoScrollBar();
    void studyPageFitsTheSmallestWindow();
    void foundTvsFitTheSmallestWindow();
    void pagesAreBuiltWhenFirstShown();
    void logShowsChineseInTheChineseFace();
    void firstFrameRunsItsActionOnce();
};

void PagesTest::agentPage()
{
    Window w;
    auto *send = w.find<QAbstractButton>("sendButton");
    QVERIFY(!send->isEnabled());
    QCOMPARE(w.text("welcomeStatus"), QString("电视未连接"));
    w.m().set(&ModelState::agentInput, QString("  "));
    QVERIFY(!send->isEnabled());
    w.m().set(&ModelState::agentInput, QString("把广告去掉"));
    QVERIFY(send->isEnabled());
    w.m().set(&ModelState::agentBusy, true);
    QVERIFY(!send->isEnabled());
    QCOMPARE(w.text("busyText"), QString("思考中…"));
    w.m().set(&ModelState::agentMessages, QList<AgentMsg>{{QUuid::createUuid(), "user", "你好"},
                                                          {QUuid::createUuid(), "result", "✅ 广告拦截已开启"},
                                                          {QUuid::createUuid(), "result", "❌ 广告拦截没开成：请求超时", true}});
    QCOMPARE(w.find<QLabel>("bubble-user")->text(), QString("你好"));
    const auto results = w.window->findChildren<QLabel *>("bubble-result");
    QCOMPARE(results.size(), 2);
    auto tinted = [](QLabel *bubble, const QColor &c) {
        return bubble->styleSheet().contains(QString("rgba(%1,%2,%3,").arg(c.red()).arg(c.green()).arg(c.blue()));
    };
    QCOMPARE(results[0]->palette().color(QPalette::WindowText), Kit::Color::green);
    QVERIFY(tinted(results[0], Kit::Color::green));
    // A failure is not drawn as a success.
    QCOMPARE(results[1]->palette().color(QPalette::WindowText), Kit::Color::red);
    QVERIFY(tinted(results[1], Kit::Color::red) && !tinted(results[1], Kit::Color::green));
    QVERIFY(!w.find<QWidget>("welcomeStatus")->isVisible());
}

// What the agent is doing, as its hint names it; an action's bare id says only that the TV is worked on.
void PagesTest::agentBusyLine_data()
{
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("topBar");
    QTest::newRow("thinking") << "" << "思考中…" << "助手正在想…";
    QTest::newRow("an action named") << "开启广告拦截" << "正在开启广告拦截…" << "助手正在开启广告拦截…";
    QTest::newRow("said in full already") << "正在安装翻页时钟…" << "正在安装翻页时钟…" << "助手正在安装翻页时钟…";
    QTest::newRow("an id") << "set_adblock" << "助手正在操作电视…" << "助手正在操作电视…";
    QTest::newRow("an id in capitals") << "PUSH_Quiz" << "助手正在操作电视…" << "助手正在操作电视…";
}

void PagesTest::agentBusyLine()
{
    QFETCH(QString, hint);
    Window w;
    w.m().set(&ModelState::agentActionHint, hint);
    w.m().set(&ModelState::agentBusy, true);
    QTEST(w.text("busyText"), "page");
    QTEST(w.text("activityText"), "topBar");
}

void PagesTest::chatBubblesFitTheirTextAndTheNewestIsShown()
{
    Window w;
    w.window->resize(1000, 780);
    QList<AgentMsg> messages;
    for (int i = 0; i < 12; ++i) {
        messages.append({QUuid::createUuid(), "user", "把电视广告去掉"});
        messages.append({QUuid::createUuid(), "result", "❌ 广告拦截没开成：请求超时"});
    }
    messages.append({QUuid::createUuid(), "assistant", QString("很长的一段话，").repeated(30)});
    w.m().set(&ModelState::agentMessages, messages);
    auto *scroll = w.find<QScrollArea>("chatScroll");
    QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
    QTest::qWait(50);

    // A short message is one line; a long one wraps within the widest bubble.
    for (const char *name : {"bubble-user", "bubble-result"}) {
        auto *bubble = w.find<QLabel>(name);
        const int oneLine = bubble->fontMetrics().height();
        QVERIFY2(bubble->height() < 2 * oneLine + 2 * 9, name);
    }
    auto *longOne = w.find<QLabel>("bubble-assistant");
    QVERIFY(longOne->height() > 3 * longOne->fontMetrics().height());
    QVERIFY(longOne->width() <= 520);

    // The newest message is whole inside the chat's view.
    QTRY_COMPARE(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
    QTRY_VERIFY(scroll->viewport()->rect().contains(QRect(longOne->mapTo(scroll->viewport(), QPoint(0, 0)), longOne->size())));
}

void PagesTest::storeCards()
{
    Window w;
    w.m().set(&ModelState::tab, Tab::store);
    QCOMPARE(w.text("storeHeader"), QString("先连接电视，连上后可以一键装应用"));
    QVERIFY(!w.find<QAbstractButton>("storeRefresh")->isEnabled());
    QVERIFY(!w.find<QAbstractButton>("primary", "storeCard-Brevant")->isEnabled());
    QCOMPARE(w.text("status", "storeCard-Brevant"), QString("未连接"));
    QCOMPARE(w.text("status", "storeCard-翻页时钟"), QString("未连接"));
    QCOMPARE(w.find<QAbstractButton>("primary", "storeCard-翻页时钟")->text(), QString("显示时钟"));
    QVERIFY(w.find<QAbstractButton>("secondary", "storeCard-去广告")->isEnabled()); // 详情 only opens a page

    w.connectTv();
    QCOMPARE(w.text("storeHeader"), QString("装到这台电视上的应用"));
    // The room left for apps, once read.
    w.m().set(&ModelState::freeStorageKb, std::optional<qint64>(21085644));
    QCOMPARE(w.text("storeHeader"), QString("装到这台电视上的应用 · 电视存储还剩 20.1 GB"));
    w.m().set(&ModelState::freeStorageKb, std::optional<qint64>(700416));
    QCOMPARE(w.text("storeHeader"), QString("装到这台电视上的应用 · 电视存储还剩 684 MB"));
    w.m().set(&ModelState::freeStorageKb, std::optional<qint64>());
    // Not read yet is said as such, never as installed.
    QCOMPARE(w.text("status", "storeCard-Brevant"), QString("未检测"));
    QCOMPARE(w.text("status", "storeCard-翻页时钟"), QString("未检测"));
    QCOMPARE(w.find<QLabel>("status", "storeCard-翻页时钟")->palette().color(QPalette::WindowText), Kit::Color::dim);
    w.m().set(&ModelState::installedVersion, onTv("6.2"));
    // Installed is not yet the lock: only the TV's own answer says it is home.
    QCOMPARE(w.text("status", "storeCard-Brevant"), QString("已安装 6.2 · 桌面没读到"));
    QCOMPARE(w.find<QLabel>("status", "storeCard-Brevant")->palette().color(QPalette::WindowText), Kit::Color::dim);
    w.m().set(&ModelState::homeTaken, std::optional<bool>(false));
    QCOMPARE(w.text("status", "storeCard-Brevant"), QString("已安装 6.2 · 桌面未接管"));
    w.m().set(&ModelState::homeTaken, std::optional<bool>(true));
    QCOMPARE(w.text("status", "storeCard-Brevant"), QString("已安装 6.2 · 已接管桌面"));
    QVERIFY(w.find<QAbstractButton>("primary", "storeCard-Brevant")->isEnabled());
    w.m().set(&ModelState::musicTracks, QStringList{"a", "b", "c"});
    QCOMPARE(w.text("status", "storeCard-电视音乐"), QString("3 首"));
    w.m().set(&ModelState::dnsMode, std::optional<QString>("hostname"));
    w.m().set(&ModelState::dnsSpecifier, QString("dns.google"));
    QCOMPARE(w.text("status", "storeCard-去广告"), QString("未开启"));
    QCOMPARE(w.find<QAbstractButton>("primary", "storeCard-去广告")->text(), QString("开启"));
    w.find<QAbstractButton>("corner", "storeCard-去广告")->click();
    QCOMPARE(w.m().state().tab, Tab::ads);
}

void PagesTest::studyPage()
{
    Window w;
    w.m().set(&ModelState::tab, Tab::study);
    auto *push = w.find<QAbstractButton>("pushButton");
    QVERIFY(!push->isEnabled() && !w.find<QAbstractButton>("installButton")->isEnabled());
    // Without a TV every TV button is off, and the card says why.
    QVERIFY(!w.find<QAbstractButton>("applySetup")->isEnabled());
    QCOMPARE(w.text("needsTv", "page-study"), QString("先连接电视"));
    QCOMPARE(w.find<QLabel>("tvVersion")->palette().color(QPalette::WindowText), Kit::Color::dim);

    w.m().set(&ModelState::requestText, QString());
    QVERIFY(w.find<QWidget>("requestPlaceholder")->isVisible());
    w.find<QPlainTextEdit>("requestEditor")->setPlainText("x");
    QCOMPARE(w.m().state().requestText, QString("x"));
    QVERIFY(!w.find<QWidget>("requestPlaceholder")->isVisible());

    StudyConfig config;
    config.questions = {QuizItem{QUuid::createUuid(), "3×4=?", {"7", "1", "12", "34"}, 2, ""}};
    w.connectTv();
    w.m().set(&ModelState::generated, config);
    QVERIFY(push->isEnabled());
    QCOMPARE(w.find<QLabel>("correctOption")->text(), QString("C 12"));
    QCOMPARE(w.window->findChildren<QLabel *>("correctOption").size(), 1);
    QCOMPARE(w.text("previewSummary"), QString("1 道自定义题 · 每次 5 题 · 看 15 分钟"));
    // While Brevant is installed, nothing else is done to it: no second install.
    w.m().set(&ModelState::installedVersion, onTv("6.2"));
    w.m().set(&ModelState::installing, true);
    for (const char *name : {"installButton", "applySetup", "launchApp", "clearRemoteConfig", "uninstall"})
        QVERIFY2(!w.find<QAbstractButton>(name)->isEnabled(), name);
    w.m().set(&ModelState::installing, false);
    QVERIFY(w.find<QAbstractButton>("installButton")->isEnabled());
    w.m().set(&ModelState::generating, true);
    QCOMPARE(w.find<QAbstractButton>("generateButton")->text(), QString("AI 正在出题…"));
    QVERIFY(!w.find<QAbstractButton>("generateButton")->isEnabled());
}

void PagesTest::featurePages()
{
    Window w;
    w.m().set(&ModelState::dnsMode, std::optional<QString>("hostname"));
    w.m().set(&ModelState::dnsSpecifier, QString("dns.google"));
    QCOMPARE(w.text("adTitle"), QString("未连接"));
    QCOMPARE(w.text("androidLabel"), QString());
    QVERIFY(!w.find<QAbstractButton>("enableAdBlock")->isEnabled());

    w.connectTv();
    QCOMPARE(w.text("adTitle"), QString("广告拦截未开启"));
    QCOMPARE(w.text("dnsLine"), QString("DNS：dns.google"));
    w.m().set(&ModelState::screensaverOn, true);
    w.m().set(&ModelState::screensaverComponents, QString("com.vendor/.Ambient"));
    QCOMPARE(w.text("quizStatus"), QString("未开启"));
    w.m().set(&ModelState::tab, Tab::screensaver);
    QVERIFY(w.find<QWidget>("clockButton")->isVisible()); // "未检测" counts as installed
    QVERIFY(!w.find<QWidget>("installClock")->isVisible());
    QCOMPARE(w.text("clockStatus"), QString("未检测")); // but is not said to be
    w.m().set(&ModelState::ticaraBusy, true);
    QVERIFY(!w.find<QAbstractButton>("clockButton")->isEnabled());
    QVERIFY(w.find<QAbstractButton>("clockDream")->isEnabled());

    QStringList nine;
    for (int i = 1; i <= 9; ++i)
        nine << QString("track %1.mp3").arg(i);
    w.m().set(&ModelState::musicTracks, nine);
    QCOMPARE(w.text("musicTitle"), QString("电视上有 9 首"));
    QCOMPARE(w.window->findChildren<QLabel *>("track").size(), 8);
    QCOMPARE(w.text("moreTracks"), QString("…还有 1 首"));
    w.m().set(&ModelState::musicTracks, QStringList{});
    QVERIFY(w.find<QAbstractButton>("playMusic")->isEnabled()); // with no songs Brevant plays its own
    QVERIFY(!w.find<QAbstractButton>("clearMusic")->isEnabled());
    QVERIFY(w.find<QAbstractButton>("stopMusic")->isEnabled());
}

void PagesTest::tvPagesNeedATv()
{
    Window w;
    w.m().set(&ModelState::musicTracks, QStringList{"a.mp3"});
    w.m().set(&ModelState::ticaraVersion, onTv("未安装"));
    for (const char *page : {"page-ads", "page-screensaver", "page-music"}) {
        const auto buttons = w.find<QWidget>(QString::fromLatin1(page))->findChildren<QAbstractButton *>();
        QVERIFY(buttons.size() >= 2);
        for (QAbstractButton *button : buttons)
            QVERIFY2(!button->isEnabled(), qPrintable(QString(page) + ": " + button->text()));
    }
}

// Buttons that Brevant carries out, on every page: while the TV is known to be
// without it they are off with the reason beside them; a TV not read yet is not
// known to be without it.
void PagesTest::buttonsThatNeedBrevant_data()
{
    QTest::addColumn<bool>("tv");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("studyButtons"); // the install card's
    QTest::addColumn<bool>("tvButtons");    // the rest
    QTest::addColumn<bool>("reason");
    QTest::newRow("no TV") << false << "未检测" << false << false << false;
    QTest::newRow("TV not read yet") << true << "未检测" << true << true << false;
    QTest::newRow("TV without Brevant") << true << "未安装" << false << false << true;
    QTest::newRow("TV with Brevant") << true << "6.2" << true << true << false;
}

void PagesTest::buttonsThatNeedBrevant()
{
    QFETCH(bool, tv);
    QFETCH(QString, version);
    QFETCH(bool, studyButtons);
    QFETCH(bool, tvButtons);
    QFETCH(bool, reason);
    Window w;
    StudyConfig config;
    config.questions = {QuizItem{QUuid::createUuid(), "3×4=?", {"7", "1", "12", "34"}, 2, ""}};
    w.m().set(&ModelState::generated, config);
    w.m().set(&ModelState::musicTracks, QStringList{"a.mp3"});
    if (tv)
        w.connectTv();
    w.m().set(&ModelState::installedVersion, onTv(version));

    for (const char *name : {"applySetup", "launchApp", "clearRemoteConfig", "uninstall"})
        QVERIFY2(w.find<QAbstractButton>(name)->isEnabled() == studyButtons, name);
    const QList<QPair<const char *, const char *>> tvOnes{
        {"pushButton", "page-study"},          {"enableScreensaver", "page-screensaver"},
        {"chooseMusic", "page-music"},         {"playMusic", "page-music"},
        {"stopMusic", "page-music"},           {"clearMusic", "page-music"},
        {"secondary", "storeCard-Brevant"},    {"primary", "storeCard-电视音乐"},
        {"secondary", "storeCard-电视音乐"}};
    for (const auto &[name, within] : tvOnes)
        QVERIFY2(w.find<QAbstractButton>(name, within)->isEnabled() == tvButtons, qPrintable(QString(within) + "/" + name));
    // What needs no Brevant stays as it was.
    QCOMPARE(w.find<QAbstractButton>("installButton")->isEnabled(), tv);
    QCOMPARE(w.find<QAbstractButton>("disableScreensaver")->isEnabled(), tv);
    QCOMPARE(w.find<QAbstractButton>("primary", "storeCard-Brevant")->isEnabled(), tv);

    // The reason is beside them on each page: the install card, the push, the
    // quiz, the music, two store cards; without a TV, that comes first.
    int needsBrevant = 0;
    int needsTv = 0;
    for (QWidget *note : w.window->findChildren<QWidget *>("brevantNote")) {
        if (note->isHidden())
            continue;
        const QString said = note->findChild<QLabel *>()->text();
        QVERIFY2(said == "先装好 Brevant" || said == "先连接电视", qPrintable(said));
        ++(said == "先连接电视" ? needsTv : needsBrevant);
    }
    QCOMPARE(needsBrevant, reason ? 6 : 0);
    QCOMPARE(needsTv, tv ? 0 : 4);
    for (const char *card : {"storeCard-翻页时钟", "storeCard-去广告"})
        QVERIFY2(w.find<QWidget>("brevantNote", card)->isHidden(), card); // they need no Brevant
    if (reason) {
        w.m().set(&ModelState::tab, Tab::music);
        w.find<QAbstractButton>("goInstallBrevant", "page-music")->click();
        QCOMPARE(w.m().state().tab, Tab::study);
    }
}

// With no TV, every card says 未连接 in grey, whatever was read from the last TV.
void PagesTest::noTvNoStaleState()
{
    Window w;
    w.connectTv();
    w.m().set(&ModelState::installedVersion, onTv("6.2"));
    w.m().set(&ModelState::dnsMode, std::optional<QString>("hostname"));
    w.m().set(&ModelState::dnsSpecifier, QString("dns.adguard-dns.com"));
    w.m().set(&ModelState::androidSdk, qint64(30));
    w.m().set(&ModelState::screensaverOn, true);
    w.m().set(&ModelState::screensaverComponents, QString("com.tv.brevant/.StudyDream"));
    w.m().set(&ModelState::ticaraVersion, onTv("1.4.0"));
    w.m().set(&ModelState::musicTracks, QStringList{"a.mp3"});
    QCOMPARE(w.text("adTitle"), QString("广告拦截已开启"));
    w.m().set(&ModelState::deviceSerial, std::nullopt);

    const QList<QPair<const char *, const char *>> cards{
        {"status", "storeCard-Brevant"}, {"status", "storeCard-翻页时钟"}, {"status", "storeCard-电视音乐"},
        {"status", "storeCard-去广告"},  {"tvVersion", nullptr},            {"adTitle", nullptr},
        {"quizStatus", nullptr},         {"clockStatus", nullptr},          {"musicTitle", nullptr}};
    for (const auto &[name, within] : cards) {
        auto *label = w.find<QLabel>(name, within);
        QVERIFY2(label->text() == "未连接", qPrintable(QString(name) + ": " + label->text()));
        QVERIFY2(label->palette().color(QPalette::WindowText) == Kit::Color::dim, name);
    }
    QVERIFY(w.find<QWidget>("trackBox")->isHidden());
    QCOMPARE(w.text("androidLabel"), QString());
    QCOMPARE(w.text("welcomeStatus"), QString("电视未连接"));

    // A TV whose apps were not read yet is never said to have them installed.
    w.connectTv();
    w.m().set(&ModelState::installedVersion, onTv("未检测"));
    w.m().set(&ModelState::ticaraVersion, onTv("未检测"));
    for (QLabel *label : w.window->findChildren<QLabel *>())
        QVERIFY2(!label->text().contains("已安装 未检测") && !label->text().contains("已装 未检测"), qPrintable(label->text()));
    QCOMPARE(w.text("welcomeStatus"), QString("已连接 Mi TV 4A  ·  Brevant 未检测"));
}

// A field's text reaches the model however it changed: typed, pasted, from an
// input method or set by assistive technology; the model's own writes come back
// without echoing.
void PagesTest::fieldsFollowEveryChange_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("within");
    QTest::newRow("TV address") << "ipField" << "";
    QTest::newRow("AI key") << "keyField" << "page-study";
    QTest::newRow("agent input") << "agentInput" << "page-agent";
    QTest::newRow("key in the top-up sheet") << "sheetKey" << "rechargeSheet";
}

void PagesTest::fieldsFollowEveryChange()
{
    QFETCH(QString, field);
    QFETCH(QString, within);
    Window w;
    w.m().set(&ModelState::showRecharge, true);
    auto *edit = w.find<QLineEdit>(field, within.isEmpty() ? nullptr : qPrintable(within));
    QVERIFY(edit);
    auto modelText = [&] {
        const ModelState &s = w.m().state();
        return field == "ipField" ? s.ip : field == "agentInput" ? s.agentInput : s.apiKey;
    };
    edit->setText("10.0.0.8"); // as an accessibility client or a voice input sets it
    QCOMPARE(modelText(), QString("10.0.0.8"));
    edit->setFocus();
    edit->setCursorPosition(3);
    QInputMethodEvent commit;
    commit.setCommitString("语");
    QApplication::sendEvent(edit, &commit);
    QCOMPARE(modelText(), QString("10.语0.0.8"));
    QCOMPARE(edit->cursorPosition(), 4); // the model's write-back left the caret where it was
    edit->clear();
    QCOMPARE(modelText(), QString());
}

void PagesTest::modelPickerSaves()
{
    FakeSecretStore store;
    Window w;
    auto *picker = w.find<QComboBox>("modelPicker");
    picker->setCurrentIndex(2);
    emit picker->activated(2);
    QCOMPARE(w.m().state().aiModel, QString("glm-4-flash"));
    QCOMPARE(AppPreferences::value(AppPreferences::modelKey), std::optional<QString>("glm-4-flash"));
    QCOMPARE(logLines(w.m()).last(), QString("info:已保存 API Key（只存在这台电脑上）"));
}

void PagesTest::qrCodeReadsBack()
{
    if (QStandardPaths::findExecutable("zbarimg").isEmpty())
        QSKIP("zbarimg (zbar-tools) is not installed");
    // The sheet as drawn, at each window size: the code must be whole.
    for (const QSize size : {QSize(960, 720), QSize(1000, 780), QSize(1280, 900)}) {
        Window w;
        w.window->resize(size);
        w.m().set(&ModelState::showRecharge, true);
        auto *sheet = w.window->findChild<QDialog *>("rechargeSheet");
        QVERIFY(sheet && sheet->isVisible());
        QTest::qWait(50);
        QTemporaryDir dir;
        QVERIFY(sheet->grab().save(dir.filePath("sheet.png")));
        QProcess reader;
        reader.start("zbarimg", {"--raw", "-q", dir.filePath("sheet.png")});
        QVERIFY(reader.waitForFinished(10000));
        QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(), RechargeView::rechargeURL());
        auto *code = sheet->findChild<QLabel *>("qrCode");
        QCOMPARE(code->size(), code->pixmap().size());
    }
}

void PagesTest::rechargeSheetSavesAndCloses()
{
    FakeSecretStore store;
    Window w;
    FakeHttpService service;
    w.app.env.set("BR_AI_BASE", (service.base() + "/v1").toUtf8());
    service.on("/v1/dashboard/billing/subscription", {401, "{}"});
    QVERIFY(!qrImage("https://platform.example.com/top_up").isNull());
    w.m().set(&ModelState::showRecharge, true);
    auto *sheet = w.window->findChild<QDialog *>("rechargeSheet");
    QVERIFY(sheet && sheet->isVisible());
    QVERIFY(sheet->findChild<QLabel *>("qrCode"));
    sheet->findChild<QLineEdit *>("sheetKey")->setText("sk-bad");
    emit sheet->findChild<QLineEdit *>("sheetKey")->textEdited("sk-bad");
    sheet->findChild<QAbstractButton *>("saveAndQuery")->click();
    QTRY_COMPARE(sheet->findChild<QLabel *>("balanceResult")->text(), QString("查不到额度"));
    QVERIFY(w.m().state().showRecharge);

    service.on("/v1/dashboard/billing/subscription", {200, R"({"hard_limit_usd":5})"});
    service.on("/v1/dashboard/billing/usage", {200, R"({"total_usage":0})"});
    sheet->findChild<QAbstractButton *>("saveAndQuery")->click();
    QTRY_VERIFY(!w.m().state().showRecharge);
    QCOMPARE(w.m().state().balanceUSD, std::optional(5.0));
}

void PagesTest::updateSheet()
{
    Window w;
    w.m().set(&ModelState::update, UpdateInfo{QUuid::createUuid(), "2.0.0", "https://x/q.zip", "", false});
    auto *sheet = w.window->findChild<QDialog *>("updateSheet");
    QVERIFY(sheet && sheet->isVisible());
    QCOMPARE(sheet->windowTitle(), QString("发现新版本 v2.0.0"));
    QCOMPARE(sheet->focusWidget(), sheet->findChild<QWidget *>("updateNow")); // Space updates
    QVERIFY(!sheet->findChild<QLabel *>("updateNotes"));
    w.m().set(&ModelState::updating, true);
    QCOMPARE(sheet->findChild<QLabel *>("updateProgress")->text(), QString("正在更新…"));
    QCOMPARE(sheet->findChild<QAbstractButton *>("later")->text(), QString("取消")); // stops the download
    QVERIFY(sheet->findChild<QAbstractButton *>("later")->isEnabled());
    QVERIFY(!sheet->findChild<QAbstractButton *>("updateNow")->isEnabled());
    w.m().set(&ModelState::updateProgress, QString("正在解压…"));
    QCOMPARE(sheet->findChild<QLabel *>("updateProgress")->text(), QString("正在解压…"));
    w.m().set(&ModelState::updating, false);
    QCOMPARE(sheet->findChild<QAbstractButton *>("later")->text(), QString("稍后"));
    sheet->findChild<QAbstractButton *>("later")->click();
    QVERIFY(!w.m().state().update);
}

// A copy installed from the Debian package says that apt updates it, and
// offers no download.
void PagesTest::updateSheetOfAPackagedCopy()
{
    IsolatedApp app;
    app.env.set("BR_ADB", "/nonexistent");
    writeFile(app.resource("installed-by-package"), "");
    HelperModel model;
    settle(model);
    QVERIFY(model.state().updatesByPackageManager);
    AppWindow window(&model, AppWindow::Pages::all);
    window.show();
    model.set(&ModelState::update, UpdateInfo{QUuid::createUuid(), "2.0.0", "https://x/q.zip", "", false});
    auto *sheet = window.findChild<QDialog *>("updateSheet");
    QVERIFY(sheet && sheet->isVisible());
    QVERIFY(!sheet->findChild<QAbstractButton *>("updateNow")->isVisible());
    QVERIFY(sheet->findChild<QLabel *>("updateHow")->text().contains("sudo apt update && sudo apt upgrade"));
    QCOMPARE(sheet->findChild<QAbstractButton *>("later")->text(), QString("知道了"));
    // Asked anyway (a link, a script), it replaces nothing and says how.
    await(model.update().perform());
    QVERIFY(model.state().errorText.value_or("").contains("sudo apt update"));
    model.set(&ModelState::errorText, std::nullopt);

    // Where the desktop has a software updater, the sheet's button opens it.
    QStringList started;
    model.update().setHost({UpdateInstaller::runningApp(), [] {}, [] { return SoftwareUpdaters::known().value(1); },
                            [&](const SoftwareUpdater &updater) {
                                started << updater.program;
                                return true;
                            }});
    const QPointer<QDialog> closing = sheet;
    model.set(&ModelState::update, std::nullopt);
    QTRY_VERIFY(!closing);
    model.set(&ModelState::softwareUpdaterFound, true);
    model.set(&ModelState::update, UpdateInfo{QUuid::createUuid(), "2.0.0", "https://x/q.zip", "", false});
    sheet = window.findChild<QDialog *>("updateSheet");
    QVERIFY(sheet && sheet->isVisible());
    auto *open = sheet->findChild<QAbstractButton *>("updateNow");
    QVERIFY(open->isVisible());
    QCOMPARE(open->text(), QString("打开软件更新"));
    QVERIFY(sheet->findChild<QLabel *>("updateHow")->text().contains("sudo apt update && sudo apt upgrade"));
    open->click();
    QCOMPARE(started, QStringList{"/usr/bin/plasma-discover"});
    QVERIFY(!model.state().update && !model.state().errorText);
}

// From adb's first "unauthorized" until the TV is allowed or refused: the
// banner says what to do on the TV, counts the seconds, and never says the TV
// cannot be reached.
void PagesTest::theAllowBannerStaysWhileTheTvAsks()
{
    Window w;
    auto *banner = w.find<QWidget>("allowBanner");
    QVERIFY(!banner->isVisible());
    w.m().set(&ModelState::awayTv, QString("10.0.0.9:5555"));
    w.m().set(&ModelState::connecting, true);
    w.m().set(&ModelState::busyMessage, QString("正在等电视上的「允许」…"));
    w.m().set(&ModelState::waitingForAllow, QString("10.0.0.9:5555"));
    QVERIFY(banner->isVisible());
    QCOMPARE(w.text("allowText"), QString("电视上弹出了「允许 USB 调试吗？」——用遥控器选「允许」（勾上「始终允许」，下次就不用再按）"));
    QCOMPARE(w.text("statusText"), QString("等电视上的「允许」"));
    QVERIFY(!w.find<QWidget>("activityLine")->isVisible()); // the banner says it, once
    QCOMPARE(w.text("welcomeStatus"), QString("正在等电视上的「允许」：用遥控器选「允许」"));
    QTRY_VERIFY_WITH_TIMEOUT(w.text("allowText").endsWith("（1 秒）"), 5000);
    QVERIFY(w.find<QWidget>("stopWaitingForAllow")->isVisible());
    w.m().set(&ModelState::waitingForAllow, QString());
    QVERIFY(!banner->isVisible());
}

// With no TV the first focus is the address; Enter there connects; the
// sidebar is in the Tab chain and Enter opens a page; Ctrl+digit and Ctrl+Tab
// switch pages; a control focused from the keyboard looks focused.
void PagesTest::everyControlByKeyboard()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    QTRY_COMPARE(QApplication::focusWidget(), w.find<QWidget>("ipField"));

    QTest::keyClick(w.find<QWidget>("ipField"), Qt::Key_Return);
    QCOMPARE(w.m().state().errorText, std::optional<QString>("先填电视的 IP（电视设置 → 网络 → 当前 WiFi → IP 地址）"));
    w.m().set(&ModelState::errorText, std::nullopt);

    // The sidebar's rows one after another in the Tab chain.
    auto *first = w.find<QWidget>("tabRow-agent");
    first->setFocus(Qt::TabFocusReason);
    QStringList visited;
    for (int i = 0; i < 6; ++i) {
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, QStringList({"tabRow-agent", "tabRow-store", "tabRow-ads", "tabRow-study", "tabRow-screensaver",
                                   "tabRow-music"}));
    auto *music = w.find<QWidget>("tabRow-music");
    music->setFocus(Qt::TabFocusReason);
    QTest::keyClick(music, Qt::Key_Return);
    QCOMPARE(w.m().state().tab, Tab::music);
    QTest::keyClick(w.window.get(), Qt::Key_4, Qt::ControlModifier);
    QCOMPARE(w.m().state().tab, Tab::study);
    QTest::keyClick(w.window.get(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(w.m().state().tab, Tab::screensaver);

}

namespace {
// Each Tab stop as the test names it: its object name, else its class.
QString stopName(QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The stops Tab visits from `first` until it comes round to it again (at most 80).
QStringList tabRound(QWidget *first, Qt::Key key)
{
    first->setFocus(Qt::TabFocusReason);
    QStringList visited;
    for (int i = 0; i < 80; ++i) {
        QWidget *now = QApplication::focusWidget();
        if (!now || (i > 0 && now == first))
            break;
        visited << stopName(now);
        QTest::keyClick(now, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    }
    return visited;
}

// The part of `window` around `control`, `margin` pixels wider on every side.
QImage around(QWidget *window, QWidget *control, int margin)
{
    const QRect r(control->mapTo(window, QPoint(0, 0)) - QPoint(margin, margin),
                  control->size() + QSize(2 * margin, 2 * margin));
    return window->grab(r).toImage().convertToFormat(QImage::Format_RGB32);
}

double luminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
}

// The window's Tab chain, as the screen reads: the sidebar top to bottom, then
// the top bar left to right, the page shown, the log panel left to right; no
// stop without a control to see (the pages' scroll areas are none).
void PagesTest::tabFollowsTheScreen_data()
{
    QTest::addColumn<bool>("guide");
    QTest::addColumn<Tab>("tab");
    QTest::addColumn<QStringList>("page");
    QTest::newRow("guide, a TV connected") << true << Tab::agent
                                           << QStringList{"guideInstall", "guideLater", "guideAddress", "guideConnect", "guideScan",
                                                          "pairAddress", "pairCode", "pairButton"};
    QTest::newRow("去广告, a TV connected") << false << Tab::ads
                                          << QStringList{"enableAdBlock", "disableAdBlock"};
}

void PagesTest::tabFollowsTheScreen()
{
    QFETCH(bool, guide);
    QFETCH(Tab, tab);
    QFETCH(QStringList, page);
    Window w(AppWindow::Pages::all, guide);
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    w.connectTv();
    w.m().set(&ModelState::tab, tab);
    QTRY_VERIFY(w.find<QWidget>("logView")); // made once the window has painted
    const QStringList sidebar{"tabRow-agent", "tabRow-store", "tabRow-ads", "tabRow-study", "tabRow-screensaver",
                              "tabRow-music", "guideRow", "rechargeButton", "versionLine"};
    const QStringList topBar{"ipField", "connectButton", "showPairing", "scanButton", "refreshButton", "disconnectButton"};
    const QStringList log{"logDetailsButton", "openLogFolderButton", "clearLogButton", "logView"};
    const QStringList expected = sidebar + topBar + page + log;
    const QStringList forward = tabRound(w.find<QWidget>("tabRow-agent"), Qt::Key_Tab);
    QCOMPARE(forward, expected);
    QStringList backward = tabRound(w.find<QWidget>("logView"), Qt::Key_Backtab);
    std::reverse(backward.begin(), backward.end());
    QCOMPARE(backward, expected);
}

// A filled (accent) button focused from the keyboard: a ring round it, every
// changed pixel outside its fill, in a colour that stands out from the fill and
// from the background; focused by a click, none.
void PagesTest::focusedFilledButtonsShowTheirRing_data()
{
    QTest::addColumn<bool>("guide");
    QTest::addColumn<Tab>("tab");
    QTest::addColumn<QString>("button");
    QTest::newRow("连接 on the guide") << true << Tab::agent << "guideConnect";
    QTest::newRow("一键安装 on the guide") << true << Tab::agent << "guideInstall";
    QTest::newRow("一键安装 / 更新") << false << Tab::study << "installButton";
    QTest::newRow("开启广告拦截") << false << Tab::ads << "enableAdBlock";
    QTest::newRow("a chip: 连接 in the top bar") << false << Tab::ads << "connectButton";
    QTest::newRow("a sidebar row") << false << Tab::ads << "tabRow-music";
}

void PagesTest::focusedFilledButtonsShowTheirRing()
{
    QFETCH(bool, guide);
    QFETCH(Tab, tab);
    QFETCH(QString, button);
    Window w(AppWindow::Pages::all, guide);
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    w.connectTv();
    w.m().set(&ModelState::tab, tab);
    auto *control = w.find<QWidget>(button);
    QVERIFY(control && control->isVisible());
    constexpr int kMargin = 6;
    w.find<QWidget>("clearLogButton")->setFocus(Qt::MouseFocusReason);
    const QImage plain = around(w.window.get(), control, kMargin);
    control->setFocus(Qt::TabFocusReason);
    const QImage focused = around(w.window.get(), control, kMargin);
    QCOMPARE(focused.size(), plain.size());
    // The fill: the control's rounded outline (half a pixel in, for the fill's own soft edge).
    QPainterPath fill;
    const qreal radius = FocusRing::radiusOf(control);
    fill.addRoundedRect(QRectF(kMargin, kMargin, control->width(), control->height()).adjusted(0.5, 0.5, -0.5, -0.5),
                        radius - 0.5, radius - 0.5);
    int changed = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            if (plain.pixel(x, y) == focused.pixel(x, y))
                continue;
            ++changed;
            QVERIFY2(!fill.contains(QPointF(x + 0.5, y + 0.5)), qPrintable(QString("a changed pixel on the button at %1,%2").arg(x).arg(y)));
        }
    }
    // Round all four sides: at least the ring's length once.
    QVERIFY2(changed >= 2 * (control->width() + control->height()), qPrintable(QString::number(changed)));
    // The ring's middle above the button's middle is the ring's own colour.
    const QColor ring = focused.pixelColor(kMargin + control->width() / 2, kMargin - FocusRing::kGap - FocusRing::kWidth / 2 - 1);
    QVERIFY2(contrast(ring, Kit::Color::accent) >= 3.0, qPrintable(ring.name()));
    QVERIFY2(contrast(ring, Kit::Color::bg) >= 3.0 && contrast(ring, Kit::Color::card) >= 3.0, qPrintable(ring.name()));

    // Focus from a click shows none.
    w.find<QWidget>("clearLogButton")->setFocus(Qt::MouseFocusReason);
    control->setFocus(Qt::MouseFocusReason);
    QCOMPARE(around(w.window.get(), control, kMargin), plain);
}

// Ctrl+1…6 and Ctrl+Tab work on the first-start guide too: they close it and open the page.
void PagesTest::pageKeysCloseTheGuide()
{
    Window w(AppWindow::Pages::whenShown, true);
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    QVERIFY(w.m().state().guideShown);
    QTest::keyClick(w.window.get(), Qt::Key_3, Qt::ControlModifier);
    QVERIFY(!w.m().state().guideShown);
    QCOMPARE(w.m().state().tab, Tab::ads);
    QVERIFY(w.find<QWidget>("scroll-ads")->isVisible());
    w.m().set(&ModelState::guideShown, true);
    QTest::keyClick(w.window.get(), Qt::Key_Tab, Qt::ControlModifier); // the guide sits after the last page
    QVERIFY(!w.m().state().guideShown);
    QCOMPARE(w.m().state().tab, Tab::agent);
    w.m().set(&ModelState::guideShown, true);
    QTest::keyClick(w.window.get(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!w.m().state().guideShown);
    QCOMPARE(w.m().state().tab, Tab::music);
}

// Connected, the keyboard is on the next step: the guide's 一键安装, else the
// page's first control; once Brevant is home the guide's buttons name what is
// next. A parent typing elsewhere keeps their place.
void PagesTest::theKeyboardGoesOnToTheNextStep()
{
    {
        Window w(AppWindow::Pages::whenShown, true);
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        QTRY_COMPARE(QApplication::focusWidget(), w.find<QWidget>("guideAddress"));
        w.connectTv();
        QTRY_COMPARE(QApplication::focusWidget(), w.find<QWidget>("guideInstall"));
        w.m().set(&ModelState::installedVersion, onTv("6.2"));
        w.m().set(&ModelState::homeTaken, std::optional<bool>(true));
        QVERIFY(!w.find<QWidget>("guideLater")->isVisible());
        QVERIFY(!w.find<QWidget>("guideInstall")->isVisible());
        QCOMPARE(w.find<QAbstractButton>("guideGoStudy")->text(), QString("去「Brevant」页换题目"));
        QCOMPARE(w.find<QAbstractButton>("guideGoAgent")->text(), QString("去「AI Agent」说一句话"));
        QCOMPARE(QApplication::focusWidget(), w.find<QWidget>("guideGoStudy"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!w.m().state().guideShown);
        QCOMPARE(w.m().state().tab, Tab::study);
    }
    {
        Window w;
        w.m().set(&ModelState::tab, Tab::ads);
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        QTRY_COMPARE(QApplication::focusWidget(), w.find<QWidget>("ipField"));
        w.connectTv();
        QTRY_COMPARE(QApplication::focusWidget(), w.find<QWidget>("enableAdBlock"));
        // On the chat page, its first control (not the list of messages).
        w.m().set(&ModelState::deviceSerial, std::nullopt);
        w.m().set(&ModelState::tab, Tab::agent);
        w.find<QWidget>("ipField")->setFocus(Qt::TabFocusReason);
        w.connectTv();
        QTRY_VERIFY(QApplication::focusWidget() != w.find<QWidget>("ipField"));
        QVERIFY(w.find<QWidget>("page-agent")->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(!qobject_cast<QScrollArea *>(QApplication::focusWidget()));
        w.m().set(&ModelState::tab, Tab::ads);
        w.m().set(&ModelState::deviceSerial, std::nullopt);
        w.find<QWidget>("logDetailsButton")->setFocus(Qt::TabFocusReason);
        w.connectTv();
        QTest::qWait(20);
        QCOMPARE(QApplication::focusWidget(), w.find<QWidget>("logDetailsButton"));
    }
}

// 保存并查询 with nothing in the field asks for the key, in the sheet, and touches no keyring.
void PagesTest::anEmptyKeyIsAskedFor()
{
    Window w;
    w.m().set(&ModelState::showRecharge, true);
    auto *sheet = w.window->findChild<QDialog *>("rechargeSheet");
    QVERIFY(sheet);
    sheet->findChild<QLineEdit *>("sheetKey")->setText("  ");
    const QStringList before = logLines(w.m());
    sheet->findChild<QAbstractButton *>("saveAndQuery")->click();
    QVERIFY(sheet->findChild<QLabel *>("balanceResult")->text().startsWith("先填 Key"));
    QVERIFY(!w.m().state().errorText);
    QVERIFY(!w.m().state().balanceQuerying);
    QCOMPARE(logLines(w.m()), before);
    sheet->findChild<QLineEdit *>("sheetKey")->setText("sk-typed");
    QVERIFY(!sheet->findChild<QLabel *>("balanceResult")->text().startsWith("先填 Key"));
}

// A first start opens on how to connect the TV: the TV families' menus, the
// address with focus, 连接 by Enter; the scan's TVs to pick; once connected,
// 一键安装 in place. The guide stays reachable from the sidebar.
void PagesTest::theFirstStartLeadsToATv()
{
    Window w(AppWindow::Pages::whenShown, true);
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    QVERIFY(w.find<QWidget>("scroll-guide")->isVisible());
    QCOMPARE(w.text("pageTitle"), QString("连接电视"));
    // The steps under the address come once the page has painted.
    const auto shownTexts = [&w] {
        QStringList texts;
        for (QLabel *label : w.find<QWidget>("page-guide")->findChildren<QLabel *>())
            if (label->isVisible())
                texts << label->text();
        return texts;
    };
    QTRY_VERIFY(shownTexts().contains("查电视的 IP 地址"));
    const QStringList shown = shownTexts();
    for (const char *family : {"Android TV / Google TV", "小米 / Redmi", "TCL", "海信", "创维 / 酷开", "索尼"})
        QVERIFY2(shown.contains(QString::fromUtf8(family)), family);
    QTRY_COMPARE(QApplication::focusWidget(), w.find<QWidget>("guideAddress"));
    QTest::keyClick(w.find<QWidget>("guideAddress"), Qt::Key_Return);
    QCOMPARE(w.m().state().errorText, std::optional<QString>("先填电视的 IP（电视设置 → 网络 → 当前 WiFi → IP 地址）"));
    w.m().set(&ModelState::errorText, std::nullopt);
    QVERIFY(!w.find<QWidget>("guideNext")->isVisible());

    // What a scan heard, each TV with a way to connect.
    w.m().set(&ModelState::foundTvs, QList<FoundTvs::Tv>{{"客厅电视", "192.168.1.20", 5555, true}, {"卧室", "192.168.1.31", 5555, false}});
    const auto found = w.find<QWidget>("page-guide")->findChildren<QWidget *>("foundTv");
    QCOMPARE(found.size(), 2);
    QCOMPARE(found.at(1)->findChild<QLabel *>("foundTvPort")->text(), QString("调试没打开（先做第 1 步）"));

    w.connectTv();
    QVERIFY(w.find<QWidget>("guideNext")->isVisible());
    QCOMPARE(w.text("guideNextTitle"), QString("✓ 已连上 Mi TV 4A，下一步：一键安装"));
    QVERIFY(w.find<QAbstractButton>("guideInstall")->isEnabled());
    w.m().set(&ModelState::installing, true);
    QVERIFY(!w.find<QAbstractButton>("guideInstall")->isEnabled());
    w.m().set(&ModelState::installing, false);
    w.m().set(&ModelState::installedVersion, onTv("6.2"));
    w.m().set(&ModelState::homeTaken, std::optional<bool>(true));
    QCOMPARE(w.text("guideNextTitle"), QString("✓ Mi TV 4A 已经装好 Brevant"));
    QVERIFY(!w.find<QWidget>("guideInstall")->isVisible());

    w.find<QAbstractButton>("tabRow-music")->click();
    QVERIFY(!w.m().state().guideShown);
    QCOMPARE(w.text("pageTitle"), QString("音乐"));
    w.find<QAbstractButton>("guideRow")->click();
    QVERIFY(w.m().state().guideShown);
    QVERIFY(w.find<QWidget>("scroll-guide")->isVisible());
}

void PagesTest::busyLineOnEveryTab()
{
    Window w;
    w.m().set(&ModelState::tab, Tab::agent);
    auto *line = w.find<QWidget>("activityLine");
    QVERIFY(!line->isVisible());
    w.m().set(&ModelState::busyMessage, QString("正在连接 10.0.0.9:5555…"));
    QVERIFY(line->isVisible());
    QCOMPARE(w.text("activityText"), QString("正在连接 10.0.0.9:5555…"));
    QVERIFY(w.find<QWidget>("stopActivity")->isVisible()); // a TV operation's own text: 取消 stops it
    w.m().set(&ModelState::scanning, true); // a scan cannot be stopped
    QVERIFY(!w.find<QWidget>("stopActivity")->isVisible());
    w.m().set(&ModelState::scanning, false);
    QTRY_COMPARE_WITH_TIMEOUT(w.text("activityText"), QString("正在连接 10.0.0.9:5555…（1 秒）"), 10000);
    w.m().set(&ModelState::tab, Tab::music);
    QVERIFY(line->isVisible());
    w.m().set(&ModelState::connecting, true); // 连接 itself can be stopped
    QVERIFY(w.find<QWidget>("stopActivity")->isVisible());
    w.m().set(&ModelState::connecting, false);
    w.m().set(&ModelState::busyMessage, QString());
    QVERIFY(!line->isVisible());

    // The order running on the TV in its own words, and how many wait behind it.
    w.m().set(&ModelState::tvOrderDoing, QString("正在开启广告拦截…"));
    QCOMPARE(w.text("activityText"), QString("正在开启广告拦截…"));
    w.m().set(&ModelState::tvOrdersWaiting, 2);
    QCOMPARE(w.text("activityText"), QString("正在开启广告拦截…（还有 2 件在排队）"));
    QVERIFY(w.find<QWidget>("stopActivity")->isVisible());
    w.m().set(&ModelState::busyMessage, QString("正在推送 歌.mp3…")); // a step's own words come first
    QCOMPARE(w.text("activityText"), QString("正在推送 歌.mp3…（还有 2 件在排队）"));
    w.m().set(&ModelState::busyMessage, QString());
    w.m().set(&ModelState::tvOrdersWaiting, 0);
    w.m().set(&ModelState::tvOrderDoing, QString());
    QVERIFY(!line->isVisible());

    // An AI request can be stopped; the line says what waits.
    w.m().set(&ModelState::generating, true);
    QCOMPARE(w.text("activityText"), QString("AI 正在出题…"));
    QVERIFY(w.find<QWidget>("stopActivity")->isVisible());
    w.m().set(&ModelState::generating, false);
    w.m().set(&ModelState::balanceQuerying, true);
    QCOMPARE(w.text("balanceLine"), QString("查询中…"));
}

void PagesTest::everyControlHasAnAccessibleName()
{
    Window w;
    w.connectTv();
    w.m().set(&ModelState::showRecharge, true);
    QStringList unnamed;
    QList<QWidget *> controls;
    for (QWidget *top : QApplication::topLevelWidgets())
        for (QWidget *c : top->findChildren<QWidget *>())
            if (qobject_cast<QAbstractButton *>(c) || qobject_cast<QLineEdit *>(c) || qobject_cast<QComboBox *>(c)
                || qobject_cast<QPlainTextEdit *>(c))
                controls.append(c);
    QVERIFY(controls.size() > 20);
    for (QWidget *c : controls) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(c);
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
            unnamed.append(QString::fromLatin1(c->metaObject()->className()) + " " + c->objectName() + " in "
                           + (c->parentWidget() ? c->parentWidget()->objectName() : QString()));
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join('\n')));
}

void PagesTest::shortPagesHaveNoScrollBar()
{
    Window w;
    w.connectTv();
    w.window->resize(1000, 780);
    for (Tab tab : {Tab::ads, Tab::screensaver, Tab::store, Tab::study}) {
        w.m().set(&ModelState::tab, tab);
        QTest::qWait(20);
        auto *scroll = w.find<QScrollArea>("scroll-" + Tabs::rawValue(tab));
        QVERIFY(scroll && scroll->isVisible());
        QVERIFY2(!scroll->verticalScrollBar()->isVisible(), qPrintable(Tabs::rawValue(tab) + " " + QString::number(scroll->verticalScrollBar()->maximum())));
    }
    // Each page keeps its own place.
    w.m().set(&ModelState::tab, Tab::study);
    QTest::qWait(20);
    auto *study = w.find<QScrollArea>("scroll-study");
    study->verticalScrollBar()->setValue(study->verticalScrollBar()->maximum());
    w.m().set(&ModelState::tab, Tab::music);
    QCOMPARE(w.find<QScrollArea>("scroll-music")->verticalScrollBar()->value(), 0);
}

// At the smallest window the Brevant page shows its cards whole (the AI card's
// line on what a key and a model are included) without scrolling, with and without a TV.
void PagesTest::studyPageFitsTheSmallestWindow()
{
    Window w;
    w.window->resize(960, 720);
    w.m().set(&ModelState::tab, Tab::study);
    auto *scroll = w.find<QScrollArea>("scroll-study");
    for (const QString &version : {QString(), QString("6.2"), QString("未安装")}) {
        if (!version.isEmpty()) {
            w.connectTv();
            w.m().set(&ModelState::installedVersion, onTv(version));
        }
        QTest::qWait(20);
        QVERIFY2(scroll->verticalScrollBar()->maximum() == 0,
                 qPrintable(version + " " + QString::number(scroll->verticalScrollBar()->maximum())));
    }
}

// A TV's long name is cut to the room its row has (40 wide characters push
// neither 扫描 nor 连接这台 out of the smallest window); whole, with the
// address, in the tooltip and for screen readers, so that two TVs of one
// name differ. While the scan runs, 停止 is there.
void PagesTest::foundTvsFitTheSmallestWindow()
{
    Window w(AppWindow::Pages::whenShown, true);
    w.window->resize(960, 720);
    const QString longName = QString(40, QChar(0x7535));
    w.m().set(&ModelState::foundTvs, QList<FoundTvs::Tv>{{longName, "192.168.100.200", 41234, false},
                                                         {"客厅电视", "192.168.1.20", 5555, true},
                                                         {"客厅电视", "192.168.1.21", 5555, true}});
    QTest::qWait(50);
    const QRect window = w.window->rect();
    const auto inWindow = [&w, &window](QWidget *widget) {
        const QRect at(widget->mapTo(w.window.get(), QPoint(0, 0)), widget->size());
        return widget->isVisible() && window.contains(at);
    };
    QVERIFY(inWindow(w.find<QWidget>("guideScan")));
    const auto rows = w.find<QWidget>("page-guide")->findChildren<QWidget *>("foundTv");
    QCOMPARE(rows.size(), 3);
    for (QWidget *row : rows)
        QVERIFY2(inWindow(row->findChild<QWidget *>("connectFound")), qPrintable(row->accessibleName()));
    auto *cut = rows.at(0)->findChild<QLabel *>("foundTvName");
    QVERIFY2(cut->text().endsWith(QChar(0x2026)) && cut->text().size() < longName.size(), qPrintable(cut->text()));
    QCOMPARE(cut->toolTip(), longName + "（192.168.100.200:41234）");
    QCOMPARE(cut->accessibleName(), cut->toolTip());
    QCOMPARE(rows.at(1)->findChild<QLabel *>("foundTvName")->text(), QString("客厅电视"));
    const QString first = rows.at(1)->findChild<QWidget *>("connectFound")->accessibleName();
    const QString second = rows.at(2)->findChild<QWidget *>("connectFound")->accessibleName();
    QCOMPARE(first, QString("连接 客厅电视（192.168.1.20:5555）"));
    QVERIFY(first != second);

    // Wider, the whole name fits again.
    w.window->resize(1600, 900);
    QTRY_COMPARE(cut->text(), longName);

    QVERIFY(!w.find<QWidget>("stopScan")->isVisible());
    w.m().set(&ModelState::scanning, true);
    QVERIFY(w.find<QWidget>("stopScan")->isVisible());
    QCOMPARE(w.find<QWidget>("scanButton")->accessibleName(), QString("停止扫描"));
    w.m().set(&ModelState::scanning, false);
    QVERIFY(!w.find<QWidget>("stopScan")->isVisible());
    QCOMPARE(w.find<QWidget>("scanButton")->accessibleName(), QString("扫描局域网里的电视"));
}

void PagesTest::pagesAreBuiltWhenFirstShown()
{
    Window w(AppWindow::Pages::whenShown);
    QVERIFY(w.find<QWidget>("page-agent"));
    QTest::qWait(300);
    for (const char *name : {"page-store", "page-study", "page-ads", "page-screensaver", "page-music"})
        QVERIFY2(!w.find<QWidget>(name), name);
    w.connectTv();
    w.m().set(&ModelState::tab, Tab::study);
    auto *study = w.find<QWidget>("page-study");
    QVERIFY(study && study->isVisible());
    QVERIFY(w.find<QScrollArea>("scroll-study")->isAncestorOf(study));
    w.m().set(&ModelState::tab, Tab::agent);
    w.m().set(&ModelState::tab, Tab::study);
    QCOMPARE(w.find<QWidget>("page-study"), study); // built once
}

// Every glyph run of a log line is drawn from a Simplified Chinese face,
// never from whichever CJK face the system lists first for "monospace".
void PagesTest::logShowsChineseInTheChineseFace()
{
    Window w;
    w.m().log(LogKind::ok, QStringLiteral("电视已连接：客厅直播门"));
    QTRY_VERIFY(w.find<QPlainTextEdit>("logView")); // made once the window has painted
    auto *log = w.find<QPlainTextEdit>("logView");
    QTRY_VERIFY(log->toPlainText().contains(QStringLiteral("客厅直播门")));
    QTextBlock block = log->document()->lastBlock();
    while (block.isValid() && !block.text().contains(QStringLiteral("客厅直播门")))
        block = block.previous();
    QVERIFY(block.isValid());
    log->document()->documentLayout()->blockBoundingRect(block); // lays the line out
    QList<QGlyphRun> runs;
    for (int i = 0; i < block.layout()->lineCount(); ++i)
        runs += block.layout()->lineAt(i).glyphRuns();
    QVERIFY(!runs.isEmpty());
    for (const QGlyphRun &run : runs) {
        const QString family = run.rawFont().familyName();
        QVERIFY2(!family.contains(QLatin1String("JP")) && !family.contains(QLatin1String("KR")) &&
                     !family.contains(QLatin1String("TC")),
                 qPrintable(family));
    }
}

void PagesTest::firstFrameRunsItsActionOnce()
{
    QWidget shown;
    int ran = 0;
    FirstFrame::then(&shown, [&ran] { ++ran; }, 5000);
    shown.resize(200, 100);
    shown.show();
    QTRY_COMPARE(ran, 1);
    shown.update();
    QTest::qWait(100);
    QCOMPARE(ran, 1);

    QWidget hidden;
    int late = 0;
    FirstFrame::then(&hidden, [&late] { ++late; }, 50);
    QCOMPARE(late, 0);
    QTRY_COMPARE(late, 1);
}

QTEST_MAIN(PagesTest)
#include "tst_pages.moc"
