#include "ContentView.h"

#include <QApplication>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QStackedWidget>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "FocusRing.h"
#include "Kit.h"
#include "LogPanel.h"
#include "Sidebar.h"
#include "TabChain.h"
#include "TabInfo.h"
#include "TopBar.h"
#include "models/HelperModel.h"

using namespace Kit;

namespace {

constexpr int kToastMs = 2600;
constexpr int kToastFadeMs = 200;

QWidget *placeholderPage(Tab tab)
{
    auto *page = new Card;
    auto *layout = new QVBoxLayout(page);
    auto *name = new QLabel(page);
    name->setTextFormat(Qt::PlainText);
    name->setText(QString::fromUtf8(tabInfo(tab).title) + QStringLiteral(" 页"));
    name->setFont(Kit::font(13));
    name->setStyleSheet(QStringLiteral("color: %1").arg(Color::dim.name(QColor::HexArgb)));
    layout->addWidget(name);
    return page;
}

}

ContentView::ContentView(HelperModel *model, QWidget *parent)
    : QWidget(parent), model_(model)
{
    Q_INIT_RESOURCE(icons);
    FocusRing::install();
    FocusRing::markWindow(this);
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
    divider->setAutoFillBackground(true); // by palette: style sheets slow the first frame
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, Kit::withAlpha(Qt::black, 10 / 255.0));
    divider->setPalette(line);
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

    // Every page by keyboard: Ctrl+1…6, and Ctrl+Tab / Ctrl+Shift+Tab to the next and previous;
    // on the guide too, which they close (it sits after the last page, as in the sidebar).
    for (int i = 0; i < int(kTabs.size()); ++i) {
        auto *go = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), this);
        const Tab tab = kTabs[size_t(i)].tab;
        QObject::connect(go, &QShortcut::activated, this, [this, tab] { openTab(tab); });
    }
    const auto step = [this](int by) {
        const int at = model_->state().guideShown ? (by > 0 ? -1 : int(kTabs.size())) : int(model_->state().tab);
        openTab(kTabs[size_t((at + by + int(kTabs.size())) % int(kTabs.size()))].tab);
    };
    QObject::connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this), &QShortcut::activated, this, [step] { step(1); });
    QObject::connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this), &QShortcut::activated, this,
                     [step] { step(-1); });

    QObject::connect(&model_->board(), &StateBoard::changed, this, &ContentView::onChanged);
    wasConnected_ = model_->state().deviceSerial.has_value();
    showTab();
    topBar_->showAll();
    showToast();
    showError();
}

QWidget *ContentView::buildMainColumn()
{
    auto *column = new QWidget(this);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(18, 16, 18, 12);
    layout->setSpacing(10);
    topBar_ = new TopBar(model_, this);
    layout->addWidget(topBar_);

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
    topBar_->refresh(field);
    switch (field) {
    case Field::tab:
    case Field::guideShown: showTab(); break;
    case Field::logs: logPanel_->showNewLines(); break;
    case Field::toast: showToast(); break;
    case Field::errorText: showError(); break;
    case Field::showRecharge:
    case Field::update: showSheets(); break;
    case Field::deviceSerial: {
        const bool connected = model_->state().deviceSerial.has_value();
        // Once the pages have drawn the TV (the guide its 一键安装).
        if (connected && !std::exchange(wasConnected_, connected))
            QTimer::singleShot(0, this, &ContentView::focusNextStep);
        wasConnected_ = connected;
        break;
    }
    default: break;
    }
}

// Connected: the keyboard goes on to the next step, the first control of the
// page shown (on the guide, 一键安装). Only from the ways of connecting, so
// that a parent busy elsewhere keeps their place.
void ContentView::focusNextStep()
{
    static const QStringList connecting{QStringLiteral("ipField"),      QStringLiteral("connectButton"),
                                        QStringLiteral("scanButton"),   QStringLiteral("guideAddress"),
                                        QStringLiteral("guideConnect"), QStringLiteral("guideScan"),
                                        QStringLiteral("connectFound")};
    QWidget *now = QApplication::focusWidget();
    if (now && now->window() == this && !connecting.contains(now->objectName()))
        return;
    // A control, not the chat's scrolling list.
    for (QWidget *stop : TabChain::stops(pageArea_->currentWidget())) {
        if (!qobject_cast<QScrollArea *>(stop)) {
            stop->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

bool ContentView::focusNextPrevChild(bool next)
{
    QWidget *to = TabChain::step(this, QApplication::focusWidget(), next);
    if (!to)
        return QWidget::focusNextPrevChild(next);
    to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    for (QWidget *up = to->parentWidget(); up && up != this; up = up->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(up))
            scroll->ensureWidgetVisible(to, 8, 8);
    return true;
}

void ContentView::setGuidePage(QWidget *page)
{
    if (!guideScroll_) {
        guideScroll_ = new QScrollArea(pageArea_);
        guideScroll_->setObjectName(QStringLiteral("scroll-guide"));
        guideScroll_->setFocusPolicy(Qt::NoFocus); // a stop with no control to see; its controls scroll it
        guideScroll_->setWidgetResizable(true);
        guideScroll_->setFrameShape(QFrame::NoFrame);
        guideScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Transparent by palette alone: a style sheet here would restyle every control of the page (slow to show).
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
        topBar_->setHeading(QStringLiteral("连接电视"), QStringLiteral("第一次用：打开电视的 ADB 调试，连上这台电脑"));
        if (guideScroll_)
            pageArea_->setCurrentWidget(guideScroll_);
        return;
    }
    const Tab tab = model_->state().tab;
    pageNeeded(tab);
    topBar_->setHeading(QString::fromUtf8(tabInfo(tab).title), QString::fromUtf8(tabInfo(tab).subtitle));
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
    scroll->setFocusPolicy(Qt::NoFocus); // a stop with no control to see; its controls scroll it
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // pages fit the width; they scroll down only
    // Transparent by palette alone: a style sheet here would restyle every control of the page (slow to show).
    scroll->setWidget(placeholderPage(tab));
    scroll->widget()->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scrolls_.insert(tab, scroll);
    pageArea_->addWidget(scroll);
    return scroll;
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
    model_->set(&ModelState::guideShown, false);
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
        topBar_->focusAddress();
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
