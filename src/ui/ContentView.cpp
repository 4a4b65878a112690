#include "ContentView.h"

#include <QDialog>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "Activity.h"
#include "Kit.h"
#include "LogPanel.h"
#include "Sidebar.h"
#include "TabInfo.h"
#include "models/HelperModel.h"
#include "models/link/FirstConnection.h"

using namespace Kit;

namespace {

constexpr int kToastMs = 2600;
constexpr int kToastFadeMs = 200;

QLabel *label(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(font);
    l->setStyleSheet(QStringLiteral("color: %1").arg(color.name(QColor::HexArgb)));
    return l;
}

QWidget *placeholderPage(Tab tab)
{
    auto *page = new Card;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(label(QString::fromUtf8(tabInfo(tab).title) + QStringLiteral(" 页"), Kit::font(13), Color::dim, page));
    return page;
}

}

ContentView::ContentView(HelperModel *model, QWidget *parent)
    : QWidget(parent), model_(model)
{
    Q_INIT_RESOURCE(icons);
    setWindowTitle(QStringLiteral("Quorrel"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Color::bg);
    setPalette(palette);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sidebar_ = new Sidebar(model_, this);
    sidebar_->setObjectName(QStringLiteral("sidebar"));
    row->addWidget(sidebar_);
    auto *divider = new QFrame(this);
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(0,0,0,10);"));
    row->addWidget(divider);
    row->addWidget(buildMainColumn(), 1);

    toast_ = new QLabel(this);
    toast_->setTextFormat(Qt::PlainText);
    toast_->setObjectName(QStringLiteral("toast"));
    toast_->setAttribute(Qt::WA_TransparentForMouseEvents);
    toast_->setFont(Kit::font(13, QFont::Medium));
    toastOpacity_ = new QGraphicsOpacityEffect(toast_);
    toast_->setGraphicsEffect(toastOpacity_);
    toast_->hide();
    toastTimer_ = new QTimer(this);
    toastTimer_->setSingleShot(true);
    toastTimer_->setInterval(kToastMs);
    QObject::connect(toastTimer_, &QTimer::timeout, this, [this] {
        auto *fade = new QPropertyAnimation(toastOpacity_, "opacity", this);
        fade->setDuration(kToastFadeMs);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        QObject::connect(fade, &QPropertyAnimation::finished, this,
                         [this] { model_->set(&ModelState::toast, std::nullopt); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    });

    // Every page by keyboard: Ctrl+1…6, and Ctrl+Tab / Ctrl+Shift+Tab to the next and previous.
    for (int i = 0; i < int(kTabs.size()); ++i) {
        auto *go = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), this);
        const Tab tab = kTabs[size_t(i)].tab;
        QObject::connect(go, &QShortcut::activated, this, [this, tab] { openTab(tab); });
    }
    const auto step = [this](int by) {
        const int at = int(model_->state().tab);
        openTab(kTabs[size_t((at + by + int(kTabs.size())) % int(kTabs.size()))].tab);
    };
    QObject::connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this), &QShortcut::activated, this, [step] { step(1); });
    QObject::connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this), &QShortcut::activated, this,
                     [step] { step(-1); });

    QObject::connect(&model_->board(), &StateBoard::changed, this, &ContentView::onChanged);
    showTab();
    showConnection();
    showUnfinished();
    showAllowBanner();
    showActivity();
    logPanel_->showNewLines();
    showToast();
    showError();
}

QWidget *ContentView::buildMainColumn()
{
    auto *column = new QWidget(this);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(18, 16, 18, 12);
    layout->setSpacing(10);
    layout->addWidget(buildTopBar());

    pageArea_ = new QStackedWidget(column);
    pageArea_->setObjectName(QStringLiteral("pageArea"));
    agentSlot_ = new QWidget(pageArea_);
    auto *agentLayout = new QVBoxLayout(agentSlot_);
    agentLayout->setContentsMargins(0, 2, 0, 0);
    agentLayout->addWidget(placeholderPage(Tab::agent));
    pageArea_->addWidget(agentSlot_);

    // Each other page scrolls on its own (see scrollFor), so a short page has
    // no scroll bar and every page keeps its own position.
    layout->addWidget(pageArea_, 1);
    logPanel_ = new LogPanel(model_, column);
    layout->addWidget(logPanel_);
    return column;
}

QWidget *ContentView::buildTopBar()
{
    auto *bar = new QWidget(this);
    auto *rows = new QVBoxLayout(bar);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);

    auto *heading = new QHBoxLayout;
    title_ = label(QString(), Kit::font(20, QFont::Bold), Color::ink, bar);
    title_->setObjectName(QStringLiteral("pageTitle"));
    subtitle_ = label(QString(), Kit::font(11.5), Color::dim, bar);
    heading->addWidget(title_, 0, Qt::AlignBaseline);
    heading->addWidget(subtitle_, 0, Qt::AlignBaseline);
    heading->addStretch();
    rows->addLayout(heading);

    auto *connection = new QHBoxLayout;
    connection->setSpacing(8);
    statusDot_ = new QLabel(bar);
    statusDot_->setObjectName(QStringLiteral("statusDot"));
    statusDot_->setFixedSize(7, 7);
    statusText_ = new QLabel(bar);
    statusText_->setTextFormat(Qt::PlainText);
    statusText_->setObjectName(QStringLiteral("statusText"));
    statusText_->setFont(Kit::font(12, QFont::Medium));
    ipField_ = new QLineEdit(bar);
    ipField_->setObjectName(QStringLiteral("ipField"));
    ipField_->setPlaceholderText(QStringLiteral("电视 IP"));
    ipField_->setFont(Kit::font(12, QFont::Normal, Design::monospaced));
    ipField_->setFixedWidth(QFontMetrics(ipField_->font()).horizontalAdvance(QStringLiteral("192.168.100.123:5555")) + 24);
    ipField_->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: rgba(0,0,0,10); border: 1px solid "
                                           "rgba(0,0,0,20); border-radius: 7px; padding: 6px 8px; }")
                                .arg(Color::text.name())
                            + focusRingStyle(QStringLiteral("QLineEdit"), 7, QStringLiteral("5px 7px")));
    // Enter in the address field connects.
    QObject::connect(ipField_, &QLineEdit::returnPressed, this, [this] { model_->link().connect(); });
    // Every change counts, typed or not (input methods, pasting, assistive tools).
    QObject::connect(ipField_, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text != model_->state().ip)
            model_->set(&ModelState::ip, text);
    });
    ipField_->setAccessibleName(QStringLiteral("电视 IP"));
    auto *connectButton = new Button(ButtonStyle::chip, QStringLiteral("连接"), {}, bar);
    connectButton_ = connectButton;
    connectButton->setObjectName(QStringLiteral("connectButton"));
    QObject::connect(connectButton, &QAbstractButton::clicked, this, [this] { model_->link().connect(); });
    auto *scanButton = new Button(ButtonStyle::icon, {}, QStringLiteral("wifi"), bar);
    scanButton->setObjectName(QStringLiteral("scanButton"));
    scanButton->setToolTip(QStringLiteral("扫描局域网里的电视"));
    scanButton->setAccessibleName(scanButton->toolTip());
    // What a scan finds is listed on the guide, with a way to connect to each.
    QObject::connect(scanButton, &QAbstractButton::clicked, this, [this] {
        model_->set(&ModelState::guideShown, true);
        model_->link().scan();
    });
    auto *refreshButton = new Button(ButtonStyle::icon, {}, QStringLiteral("arrow.clockwise"), bar);
    refreshButton_ = refreshButton;
    refreshButton->setObjectName(QStringLiteral("refreshButton"));
    refreshButton->setToolTip(QStringLiteral("刷新电视状态"));
    refreshButton->setAccessibleName(refreshButton->toolTip());
    QObject::connect(refreshButton, &QAbstractButton::clicked, this, [this] { model_->tv().refreshAll(); });
    disconnectButton_ = new Button(ButtonStyle::chip, QStringLiteral("断开"), {}, bar);
    disconnectButton_->setObjectName(QStringLiteral("disconnectButton"));
    QObject::connect(disconnectButton_, &QAbstractButton::clicked, this, [this] { model_->link().disconnect(); });

    connection->addWidget(statusDot_);
    connection->addWidget(statusText_);
    // The other TVs adb lists, when the parent's own is away: switched to only by hand.
    switchRow_ = new QHBoxLayout;
    switchRow_->setSpacing(6);
    connection->addLayout(switchRow_);
    // What the app is busy with, on every tab, with the seconds it has taken.
    activity_ = new BusyLine(bar, 11.5);
    activity_->setObjectName(QStringLiteral("activityLine"));
    activity_->textLabel()->setObjectName(QStringLiteral("activityText"));
    activity_->setElideMode(Qt::ElideMiddle); // short of room, the seconds at its end still show
    stopActivity_ = new Button(ButtonStyle::chip, QStringLiteral("取消"), {}, bar);
    stopActivity_->setObjectName(QStringLiteral("stopActivity"));
    stopActivity_->setAccessibleName(QStringLiteral("取消正在进行的操作"));
    stopActivity_->hide();
    QObject::connect(stopActivity_, &QAbstractButton::clicked, this, [this] {
        const auto running = Activity::current(model_->state());
        if (!running)
            return;
        switch (running->stop) {
        case Activity::Stop::connect: model_->link().cancelConnect(); break;
        case Activity::Stop::generation: model_->ai().cancelGeneration(); break;
        case Activity::Stop::agent: model_->agent().cancelRequest(); break;
        case Activity::Stop::update: model_->update().cancel(); break;
        case Activity::Stop::tv:
            model_->agent().cancelRequest();
            model_->tv().cancel();
            break;
        case Activity::Stop::none: break;
        }
    });
    activityTicker_ = new QTimer(this);
    activityTicker_->setInterval(1000);
    QObject::connect(activityTicker_, &QTimer::timeout, this, [this] {
        showActivity();
        showAllowBanner(); // its seconds count with the busy line's
    });
    // 取消 before the line: the seconds counting up never move it from under the pointer.
    connection->addSpacing(6);
    connection->addWidget(stopActivity_);
    connection->addWidget(activity_);
    connection->addStretch();
    connection->addWidget(ipField_);
    connection->addWidget(connectButton);
    connection->addWidget(scanButton);
    connection->addWidget(refreshButton);
    connection->addWidget(disconnectButton_);
    rows->addLayout(connection);

    // An order a drop or a stop left half-done on this TV, with the way to finish it.
    unfinished_ = new QWidget(bar);
    unfinished_->setObjectName(QStringLiteral("unfinishedOrder"));
    auto *unfinishedRow = new QHBoxLayout(unfinished_);
    unfinishedRow->setContentsMargins(0, 0, 0, 0);
    unfinishedRow->setSpacing(8);
    unfinishedText_ = label(QString(), Kit::font(12, QFont::Medium), Color::orange, unfinished_);
    unfinishedText_->setObjectName(QStringLiteral("unfinishedText"));
    unfinishedText_->setWordWrap(true);
    auto *finish = new Button(ButtonStyle::chip, QStringLiteral("接着做完"), {}, unfinished_);
    finish->setObjectName(QStringLiteral("finishUnfinished"));
    finish->setAccessibleName(QStringLiteral("把没做完的设置做完"));
    QObject::connect(finish, &QAbstractButton::clicked, this, [this] { model_->tv().finishUnfinished(); });
    unfinishedRow->addWidget(unfinishedText_, 1);
    unfinishedRow->addWidget(finish, 0, Qt::AlignTop);
    unfinished_->hide();
    rows->addWidget(unfinished_);

    // While the TV asks 允许 USB 调试吗？: what to do on the TV, how long it has
    // waited, and the way out. It stays until the TV is allowed or refused.
    allowBanner_ = new QWidget(bar);
    allowBanner_->setObjectName(QStringLiteral("allowBanner"));
    allowBanner_->setAttribute(Qt::WA_StyledBackground);
    allowBanner_->setStyleSheet(QStringLiteral("#allowBanner { background: %1; border-radius: 9px; }")
                                    .arg(rgba(withAlpha(Color::orange, 0.14))));
    auto *allowRow = new QHBoxLayout(allowBanner_);
    allowRow->setContentsMargins(12, 9, 10, 9);
    allowRow->setSpacing(10);
    allowText_ = label(QString(), Kit::font(12.5, QFont::DemiBold), Color::ink, allowBanner_);
    allowText_->setObjectName(QStringLiteral("allowText"));
    allowText_->setWordWrap(true);
    auto *stopWaiting = new Button(ButtonStyle::chip, QStringLiteral("取消"), {}, allowBanner_);
    stopWaiting->setObjectName(QStringLiteral("stopWaitingForAllow"));
    stopWaiting->setAccessibleName(QStringLiteral("不再等电视上的「允许」"));
    QObject::connect(stopWaiting, &QAbstractButton::clicked, this, [this] { model_->link().cancelConnect(); });
    allowRow->addWidget(allowText_, 1);
    allowRow->addWidget(stopWaiting, 0, Qt::AlignVCenter);
    allowBanner_->hide();
    rows->addWidget(allowBanner_);
    return bar;
}

void ContentView::setPage(Tab tab, QWidget *page)
{
    if (tab == Tab::agent) {
        QLayoutItem *old = agentSlot_->layout()->takeAt(0);
        if (old) {
            delete old->widget();
            delete old;
        }
        agentSlot_->layout()->addWidget(page);
        return;
    }
    QScrollArea *scroll = scrollFor(tab);
    delete scroll->takeWidget();
    scroll->setWidget(page);
    page->setAutoFillBackground(false); // after setWidget, which turns it on: the window's colour shows through
    showTab();
}

void ContentView::setSheetFactories(std::function<QDialog *(QWidget *)> recharge, std::function<QDialog *(QWidget *)> update)
{
    makeRechargeSheet_ = std::move(recharge);
    makeUpdateSheet_ = std::move(update);
    showSheets();
}

void ContentView::onChanged(Field field)
{
    sidebar_->refresh(field);
    showActivity();
    switch (field) {
    case Field::tab:
    case Field::guideShown: showTab(); break;
    case Field::deviceSerial:
    case Field::deviceName:
    case Field::awayTv:
    case Field::otherTvs: showConnection(); break;
    case Field::unfinishedOrder: showUnfinished(); break;
    case Field::waitingForAllow:
        showAllowBanner();
        showConnection();
        break;
    case Field::ip:
        if (ipField_->text() != model_->state().ip)
            ipField_->setText(model_->state().ip);
        break;
    case Field::logs: logPanel_->showNewLines(); break;
    case Field::toast: showToast(); break;
    case Field::errorText: showError(); break;
    case Field::showRecharge:
    case Field::update: showSheets(); break;
    default: break;
    }
}

void ContentView::setGuidePage(QWidget *page)
{
    if (!guideScroll_) {
        guideScroll_ = new QScrollArea(pageArea_);
        guideScroll_->setObjectName(QStringLiteral("scroll-guide"));
        guideScroll_->setWidgetResizable(true);
        guideScroll_->setFrameShape(QFrame::NoFrame);
        guideScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        guideScroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        guideScroll_->viewport()->setAutoFillBackground(false);
        pageArea_->addWidget(guideScroll_);
    }
    delete guideScroll_->takeWidget();
    guideScroll_->setWidget(page);
    page->setAutoFillBackground(false);
    showTab();
}

void ContentView::showTab()
{
    if (model_->state().guideShown) {
        guideNeeded();
        title_->setText(QStringLiteral("连接电视"));
        subtitle_->setText(QStringLiteral("第一次用：打开电视的 ADB 调试，连上这台电脑"));
        if (guideScroll_)
            pageArea_->setCurrentWidget(guideScroll_);
        return;
    }
    const Tab tab = model_->state().tab;
    pageNeeded(tab);
    title_->setText(QString::fromUtf8(tabInfo(tab).title));
    subtitle_->setText(QString::fromUtf8(tabInfo(tab).subtitle));
    if (tab == Tab::agent)
        pageArea_->setCurrentWidget(agentSlot_);
    else
        pageArea_->setCurrentWidget(scrollFor(tab));
}

// A page's scroll area is made when the page is first built or shown, so
// the first frame does not wait for the pages it does not show.
QScrollArea *ContentView::scrollFor(Tab tab)
{
    if (QScrollArea *made = scrolls_.value(tab))
        return made;
    auto *scroll = new QScrollArea(pageArea_);
    scroll->setObjectName(QStringLiteral("scroll-") + Tabs::rawValue(tab));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // pages fit the width; they scroll down only
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->setWidget(placeholderPage(tab));
    scroll->widget()->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scrolls_.insert(tab, scroll);
    pageArea_->addWidget(scroll);
    return scroll;
}

void ContentView::showActivity()
{
    const auto running = Activity::current(model_->state());
    if (!running) {
        if (model_->state().waitingForAllow.isEmpty())
            activityTicker_->stop();
        activityText_.clear();
        activity_->showText(QString());
        stopActivity_->hide();
        connectButton_->setBusy(false);
        return;
    }
    // The download's percentage changes its text; it is still the same wait.
    const QString key = running->stop == Activity::Stop::update ? QStringLiteral("update") : running->text;
    if (key != activityText_) { // another wait begins
        activityText_ = key;
        activityClock_.start();
    }
    if (!activityTicker_->isActive())
        activityTicker_->start();
    activity_->showText(Activity::withElapsed(running->text, activityClock_.elapsed()));
    connectButton_->setBusy(model_->state().connecting);
    stopActivity_->setVisible(running->stop != Activity::Stop::none);
}

void ContentView::showConnection()
{
    const ModelState &s = model_->state();
    const bool connected = s.deviceSerial.has_value();
    statusDot_->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;")
                                  .arg((connected ? Color::green : Color::dim).name()));
    statusText_->setText(connected                       ? QStringLiteral("已连接 ") + (s.deviceName.isEmpty() ? *s.deviceSerial : s.deviceName)
                         : !s.waitingForAllow.isEmpty() ? QStringLiteral("等电视上的「允许」")
                         : !s.awayTv.isEmpty()          ? QStringLiteral("你的电视 ") + s.awayTv + QStringLiteral(" 连不上")
                         : s.otherTvs.size() > 1 ? QStringLiteral("有 ") + QString::number(s.otherTvs.size())
                                                       + QStringLiteral(" 台电视，选一台")
                                                 : QStringLiteral("电视未连接"));
    while (QLayoutItem *item = switchRow_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const DeviceList::Device &tv : s.otherTvs.mid(0, 3)) {
        auto *use = new Button(ButtonStyle::chip, QStringLiteral("改用 ") + tv.name, {}, this);
        use->setObjectName(QStringLiteral("switchTo:") + tv.serial);
        use->setAccessibleName(QStringLiteral("改用电视 ") + tv.name + QStringLiteral("（") + tv.serial + QStringLiteral("）"));
        use->setToolTip(tv.serial);
        const QString serial = tv.serial;
        QObject::connect(use, &QAbstractButton::clicked, this, [this, serial] { model_->link().switchTo(serial); });
        switchRow_->addWidget(use);
    }
    statusText_->setStyleSheet(QStringLiteral("color: %1").arg((connected ? Color::text : Color::dim).name()));
    disconnectButton_->setVisible(connected);
    refreshButton_->setEnabled(connected);
    refreshButton_->setToolTip(connected ? QStringLiteral("刷新电视状态") : QStringLiteral("先连接电视，才能刷新电视状态"));
    if (ipField_->text() != s.ip)
        ipField_->setText(s.ip);
}

void ContentView::showAllowBanner()
{
    const bool waiting = !model_->state().waitingForAllow.isEmpty();
    if (waiting && allowBanner_->isHidden())
        allowClock_.start();
    if (waiting && !activityTicker_->isActive())
        activityTicker_->start();
    allowBanner_->setVisible(waiting);
    if (waiting)
        allowText_->setText(Activity::withElapsed(FirstConnection::prompt, allowClock_.elapsed()));
}

void ContentView::showUnfinished()
{
    const QString &left = model_->state().unfinishedOrder;
    unfinishedText_->setText(left);
    unfinished_->setVisible(!left.isEmpty());
}

// Appends the lines that arrived since the last call; the rest stay as drawn.
void ContentView::showToast()
{
    const auto &toast = model_->state().toast;
    if (!toast) {
        toastTimer_->stop();
        toast_->hide();
        return;
    }
    toast_->setText(*toast);
    const bool failed = model_->state().toastFailed;
    toast_->setProperty("failed", failed);
    toast_->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 19px; padding: 11px 18px;")
                              .arg((failed ? Color::card : Color::ink).name(),
                                   rgba(withAlpha(failed ? Color::red : Color::green, 0.95))));
    placeToast();
    if (!toast_->isVisible()) { // a new text while shown keeps the running timer
        toastOpacity_->setOpacity(1.0);
        toast_->show();
        toast_->raise();
        toastTimer_->start();
    }
}

// At the foot of the page, centred on it and never wider: the headings of
// the page and its cards, the TV line and the sidebar stay readable; a long
// text wraps.
void ContentView::placeToast()
{
    if (toast_->text().isEmpty())
        return;
    constexpr int kMargin = 24;
    const QRect area(pageArea_->mapTo(this, QPoint(0, 0)), pageArea_->size());
    const int widest = std::max(120, area.width() - 2 * kMargin);
    toast_->setWordWrap(false);
    toast_->adjustSize();
    if (toast_->width() > widest) {
        toast_->setWordWrap(true);
        toast_->resize(widest, toast_->heightForWidth(widest));
    }
    toast_->move(area.x() + (area.width() - toast_->width()) / 2, area.y() + area.height() - toast_->height() - 10);
}

void ContentView::openTab(Tab tab)
{
    model_->set(&ModelState::tab, tab);
}

// The first focus: the address while no TV is connected (the first thing to
// do; on the guide, its own), else the page shown in the sidebar.
void ContentView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (std::exchange(focusPlaced_, true) || model_->state().guideShown)
        return; // the guide puts it on its own address field
    if (!model_->state().deviceSerial)
        ipField_->setFocus(Qt::OtherFocusReason);
    else if (QWidget *row = sidebar_->findChild<QWidget *>(QStringLiteral("tabRow-") + Tabs::rawValue(model_->state().tab)))
        row->setFocus(Qt::OtherFocusReason);
}

void ContentView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeToast();
}

void ContentView::showError()
{
    const auto &error = model_->state().errorText;
    if (!error) {
        if (alert_)
            alert_->close();
        return;
    }
    if (!alert_) {
        alert_ = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("提示"), QString(), QMessageBox::NoButton, this);
        alert_->setObjectName(QStringLiteral("errorAlert"));
        // A service's error page or a TV's answer is shown as the characters it is.
        alert_->setTextFormat(Qt::PlainText);
        alert_->addButton(QStringLiteral("知道了"), QMessageBox::AcceptRole);
        alert_->setAttribute(Qt::WA_DeleteOnClose);
        // Closing in any way dismisses the error.
        QObject::connect(alert_, &QDialog::finished, this, [this] { model_->set(&ModelState::errorText, std::nullopt); });
        alert_->open();
    }
    alert_->setText(*error);
}

void ContentView::showSheets()
{
    const ModelState &s = model_->state();
    if (s.showRecharge && !rechargeSheet_ && makeRechargeSheet_) {
        rechargeSheet_ = makeRechargeSheet_(this);
        rechargeSheet_->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(rechargeSheet_, &QDialog::finished, this,
                         [this] { model_->set(&ModelState::showRecharge, false); });
        rechargeSheet_->open();
    } else if (!s.showRecharge && rechargeSheet_) {
        rechargeSheet_->close();
    }
    if (s.update && makeUpdateSheet_) {
        if (updateSheet_ && updateSheet_->property("updateId").toUuid() != s.update->id)
            updateSheet_->close(); // a new offer replaces the sheet
        if (!updateSheet_) {
            updateSheet_ = makeUpdateSheet_(this);
            updateSheet_->setProperty("updateId", s.update->id);
            updateSheet_->setAttribute(Qt::WA_DeleteOnClose);
            QPointer<QDialog> sheet = updateSheet_;
            QObject::connect(updateSheet_, &QDialog::finished, this, [this, sheet] {
                if (sheet == updateSheet_)
                    model_->set(&ModelState::update, std::nullopt);
            });
            updateSheet_->open();
        }
    } else if (!s.update && updateSheet_) {
        updateSheet_->close();
    }
}
