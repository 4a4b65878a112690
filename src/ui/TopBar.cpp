#include "TopBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "Activity.h"
#include "Kit.h"
#include "PairingForm.h"
#include "models/HelperModel.h"
#include "models/link/FirstConnection.h"

using namespace Kit;

TopBar::TopBar(HelperModel *model, QWidget *parent)
    : QWidget(parent), model_(model)
{
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);

    auto *heading = new QHBoxLayout;
    title_ = Kit::label(QString(), 20, QFont::Bold, Color::ink, this);
    title_->setObjectName(QStringLiteral("pageTitle"));
    subtitle_ = Kit::label(QString(), 11.5, QFont::Normal, Color::dim, this);
    heading->addWidget(title_, 0, Qt::AlignBaseline);
    heading->addWidget(subtitle_, 0, Qt::AlignBaseline);
    heading->addStretch();
    rows->addLayout(heading);

    auto *connection = new QHBoxLayout;
    connection->setSpacing(8);
    statusDot_ = new QLabel(this);
    statusDot_->setObjectName(QStringLiteral("statusDot"));
    statusDot_->setFixedSize(7, 7);
    statusText_ = new QLabel(this);
    statusText_->setTextFormat(Qt::PlainText);
    statusText_->setObjectName(QStringLiteral("statusText"));
    statusText_->setFont(Kit::font(12, QFont::Medium));
    ipField_ = new QLineEdit(this);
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
    auto *connectButton = new Button(ButtonStyle::chip, QStringLiteral("连接"), {}, this);
    connectButton_ = connectButton;
    connectButton->setObjectName(QStringLiteral("connectButton"));
    QObject::connect(connectButton, &QAbstractButton::clicked, this, [this] { model_->link().connect(); });
    // TVs that show a pairing code (无线调试) pair here, below the address.
    auto *pairButton = new Button(ButtonStyle::chip, QStringLiteral("配对码"), {}, this);
    pairButton->setObjectName(QStringLiteral("showPairing"));
    pairButton->setAccessibleName(QStringLiteral("用电视上的配对码配对"));
    pairButton->setToolTip(QStringLiteral("电视上是「无线调试」「使用配对码配对设备」时用"));
    pairButton->setCheckable(true);
    auto *scanButton = new Button(ButtonStyle::icon, {}, QStringLiteral("wifi"), this);
    scanButton_ = scanButton;
    scanButton->setObjectName(QStringLiteral("scanButton"));
    showScan();
    // What a scan finds is listed on the guide, with a way to connect to each;
    // pressed while a scan runs, it stops that one (never a second beside it).
    QObject::connect(scanButton, &QAbstractButton::clicked, this, [this] {
        model_->set(&ModelState::guideShown, true);
        if (model_->state().scanning)
            model_->link().stopScan();
        else
            model_->link().scan();
    });
    auto *refreshButton = new Button(ButtonStyle::icon, {}, QStringLiteral("arrow.clockwise"), this);
    refreshButton_ = refreshButton;
    refreshButton->setObjectName(QStringLiteral("refreshButton"));
    refreshButton->setToolTip(QStringLiteral("刷新电视状态"));
    refreshButton->setAccessibleName(refreshButton->toolTip());
    QObject::connect(refreshButton, &QAbstractButton::clicked, this, [this] { model_->tv().refreshAll(); });
    disconnectButton_ = new Button(ButtonStyle::chip, QStringLiteral("断开"), {}, this);
    disconnectButton_->setObjectName(QStringLiteral("disconnectButton"));
    QObject::connect(disconnectButton_, &QAbstractButton::clicked, this, [this] { model_->link().disconnect(); });

    connection->addWidget(statusDot_);
    connection->addWidget(statusText_);
    // The other TVs adb lists, when the parent's own is away: switched to only by hand.
    switchRow_ = new QHBoxLayout;
    switchRow_->setSpacing(6);
    connection->addLayout(switchRow_);
    // What the app is busy with, on every tab, with the seconds it has taken.
    activity_ = new BusyLine(this, 11.5);
    activity_->setObjectName(QStringLiteral("activityLine"));
    activity_->textLabel()->setObjectName(QStringLiteral("activityText"));
    activity_->setElideMode(Qt::ElideMiddle); // short of room, the seconds at its end still show
    stopActivity_ = new Button(ButtonStyle::chip, QStringLiteral("取消"), {}, this);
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
    connection->addWidget(pairButton);
    connection->addWidget(scanButton);
    connection->addWidget(refreshButton);
    connection->addWidget(disconnectButton_);
    rows->addLayout(connection);
    pairing_ = new PairingForm(model_, this);
    pairing_->setObjectName(QStringLiteral("topPairing"));
    pairing_->hide();
    rows->addWidget(pairing_);
    QObject::connect(pairButton, &QAbstractButton::toggled, this, [this](bool on) {
        pairing_->setVisible(on);
        if (on)
            pairing_->addressField()->setFocus(Qt::OtherFocusReason);
    });

    // An order a drop or a stop left half-done on this TV, with the way to finish it.
    unfinished_ = new QWidget(this);
    unfinished_->setObjectName(QStringLiteral("unfinishedOrder"));
    auto *unfinishedRow = new QHBoxLayout(unfinished_);
    unfinishedRow->setContentsMargins(0, 0, 0, 0);
    unfinishedRow->setSpacing(8);
    unfinishedText_ = Kit::label(QString(), 12, QFont::Medium, Color::orange, unfinished_);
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
    allowBanner_ = new QWidget(this);
    allowBanner_->setObjectName(QStringLiteral("allowBanner"));
    allowBanner_->setAttribute(Qt::WA_StyledBackground);
    allowBanner_->setStyleSheet(QStringLiteral("#allowBanner { background: %1; border-radius: 9px; }")
                                    .arg(rgba(withAlpha(Color::orange, 0.14))));
    auto *allowRow = new QHBoxLayout(allowBanner_);
    allowRow->setContentsMargins(12, 9, 10, 9);
    allowRow->setSpacing(10);
    allowText_ = Kit::label(QString(), 12.5, QFont::DemiBold, Color::ink, allowBanner_);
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
}

void TopBar::setHeading(const QString &title, const QString &subtitle)
{
    title_->setText(title);
    subtitle_->setText(subtitle);
}

void TopBar::showAll()
{
    showConnection();
    showUnfinished();
    showAllowBanner();
    showActivity();
}

void TopBar::refresh(Field field)
{
    showActivity();
    switch (field) {
    case Field::deviceSerial:
    case Field::deviceName:
    case Field::awayTv:
    case Field::otherTvs: showConnection(); break;
    case Field::unfinishedOrder: showUnfinished(); break;
    case Field::pairing:
    case Field::pairAddress:
    case Field::pairNote: pairing_->refresh(model_->state()); break;
    case Field::awayWireless: showConnection(); break;
    case Field::scanning: showScan(); break;
    case Field::waitingForAllow:
        showAllowBanner();
        showConnection();
        break;
    case Field::ip:
        if (ipField_->text() != model_->state().ip)
            ipField_->setText(model_->state().ip);
        break;
    default: break;
    }
}

void TopBar::focusAddress()
{
    ipField_->setFocus(Qt::OtherFocusReason);
}

void TopBar::showScan()
{
    const bool scanning = model_->state().scanning;
    scanButton_->setBusy(scanning);
    scanButton_->setToolTip(scanning ? QStringLiteral("停止扫描") : QStringLiteral("扫描局域网里的电视"));
    scanButton_->setAccessibleName(scanButton_->toolTip());
}

void TopBar::showActivity()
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

void TopBar::showConnection()
{
    const ModelState &s = model_->state();
    const bool connected = s.deviceSerial.has_value();
    statusDot_->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;")
                                  .arg((connected ? Color::green : Color::dim).name()));
    statusText_->setText(connected                       ? QStringLiteral("已连接 ") + (s.deviceName.isEmpty() ? *s.deviceSerial : s.deviceName)
                         : !s.waitingForAllow.isEmpty() ? QStringLiteral("等电视上的「允许」")
                         : s.awayWireless               ? QStringLiteral("电视的无线调试关了，等它打开")
                         : !s.awayTv.isEmpty()          ? QStringLiteral("你的电视 ") + s.awayTv + QStringLiteral(" 连不上")
                         : model_->link().leftByHand()  ? QStringLiteral("已断开")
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
    Kit::setLabelColor(statusText_, connected ? Color::text : Color::dim);
    disconnectButton_->setVisible(connected);
    refreshButton_->setEnabled(connected);
    refreshButton_->setToolTip(connected ? QStringLiteral("刷新电视状态") : QStringLiteral("先连接电视，才能刷新电视状态"));
    if (ipField_->text() != s.ip)
        ipField_->setText(s.ip);
}

void TopBar::showAllowBanner()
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

void TopBar::showUnfinished()
{
    const QString &left = model_->state().unfinishedOrder;
    unfinishedText_->setText(left);
    unfinished_->setVisible(!left.isEmpty());
}
