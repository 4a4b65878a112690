#include "GuidePage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

#include "models/HelperModel.h"
#include "ui/FirstFrame.h"
#include "ui/FoundTvList.h"
#include "ui/Kit.h"
#include "ui/PairingForm.h"

using namespace Kit;

namespace {

// Where each TV family keeps its ADB debugging switch.
struct Family {
    const char *name;
    const char *path;
};
constexpr Family kFamilies[] = {
    {"Android TV / Google TV", "设置 → 设备偏好设置（Google TV：系统）→ 关于 → 在「版本号」上连按 7 次，打开开发者选项；"
                               "再到「开发者选项」里打开「USB 调试」"},
    {"小米 / Redmi", "设置 → 账号与安全 → 打开「ADB 调试」"},
    {"TCL", "设置 → 系统 → 关于 → 在「版本号」上连按 7 次；再到「开发者选项」里打开「USB 调试」"},
    {"海信", "设置 → 通用 → 关于本机 → 在「版本号」上连按 7 次；再到「开发者选项」里打开「USB 调试」"},
    {"创维 / 酷开", "设置 → 通用 → 关于本机 → 在「系统版本」上连按 7 次；再到「开发者选项」里打开「ADB 调试」"},
    {"索尼", "设置 → 系统 → 关于 → 在「版本」上连按 7 次；再到 设置 → 系统 →「开发者选项」里打开「USB 调试」"},
};

// Where TVs on Android TV 12 to 14 (Google TV) keep 无线调试, the wireless
// debugging that pairs with a code: these TVs refuse classic network debugging.
constexpr Family kWirelessFamilies[] = {
    {"Google TV / Chromecast", "设置 → 系统 → 关于 → 在「Android TV 操作系统版本号」上连按 7 次，打开开发者选项；"
                               "再到 设置 → 系统 → 开发者选项 → 打开「无线调试」→ 点「使用配对码配对设备」"},
    {"索尼 Bravia", "设置 → 系统 → 关于 → 在「Android TV 操作系统版本号」上连按 7 次；再到 设置 → 系统 → 开发者选项 → "
                    "「无线调试」→「使用配对码配对设备」（电视要连 WiFi，用网线时没有这一项）"},
    {"海信 / TCL（Google TV）", "设置 → 系统 → 关于 → 在「Android TV 操作系统版本号」上连按 7 次；再到 设置 → 系统 → "
                               "开发者选项 →「无线调试」→「使用配对码配对设备」"},
    {"onn / Thomson 盒子", "设置 → 系统 → 关于 → 在「Android TV 操作系统版本号」上连按 7 次；再到 设置 → 系统 → 开发者选项 → "
                          "「无线调试」→「使用配对码配对设备」"},
};

QVBoxLayout *cardColumn(Card *card, int spacing)
{
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(spacing);
    return column;
}

// "1  在电视上打开「ADB 调试」": a numbered step's heading.
QWidget *stepHeading(int number, const QString &title, QWidget *parent)
{
    auto *heading = new QWidget(parent);
    auto *row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(9);
    auto *badge = label(QString::number(number), 12, QFont::Bold, Color::card, heading);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(22, 22);
    badge->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 11px;").arg(Color::accent.name()));
    row->addWidget(badge);
    row->addWidget(label(title, 14, QFont::DemiBold, Color::ink, heading), 1);
    return heading;
}

QLabel *wrapped(const QString &text, double size, const QColor &color, QWidget *parent)
{
    QLabel *l = label(text, size, QFont::Normal, color, parent);
    l->setWordWrap(true);
    return l;
}

// One line per TV family: its name, and where its menus are.
template <size_t N>
void addFamilies(QVBoxLayout *column, const Family (&families)[N], double size, const QColor &color, QWidget *parent)
{
    for (const Family &family : families) {
        auto *line = new QHBoxLayout;
        line->setSpacing(10);
        auto *name = label(QString::fromUtf8(family.name), size, QFont::DemiBold, Color::text, parent);
        name->setFixedWidth(150);
        name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        line->addWidget(name, 0, Qt::AlignTop);
        line->addWidget(wrapped(QString::fromUtf8(family.path), size, color, parent), 1);
        column->addLayout(line);
    }
}

}

GuidePage::GuidePage(HelperModel *model, QWidget *parent)
    : Page(model, parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 6);
    column->setSpacing(12);

    // Once connected: the next step, in place.
    auto *next = new Card(this);
    nextCard_ = next;
    next->setObjectName(QStringLiteral("guideNext"));
    auto *nextColumn = cardColumn(next, 8);
    nextTitle_ = label(QString(), 14, QFont::DemiBold, Color::green, next);
    nextTitle_->setObjectName(QStringLiteral("guideNextTitle"));
    nextColumn->addWidget(nextTitle_);
    nextText_ = wrapped(QString(), 11.5, Color::text, next);
    nextText_->setObjectName(QStringLiteral("guideNextText"));
    nextColumn->addWidget(nextText_);
    auto *nextButtons = new QHBoxLayout;
    nextButtons->setSpacing(8);
    install_ = new Button(ButtonStyle::primary, QStringLiteral("一键安装 Brevant"), QStringLiteral("arrow.down.app.fill"), next);
    install_->setObjectName(QStringLiteral("guideInstall"));
    QObject::connect(install_, &QAbstractButton::clicked, this, [this] { model_->tv().run(TvAction::installAndSetUpStudy); });
    later_ = new Button(ButtonStyle::chip, QStringLiteral("先不装，去看看"), {}, next);
    later_->setObjectName(QStringLiteral("guideLater"));
    QObject::connect(later_, &QAbstractButton::clicked, this, [this] { model_->set(&ModelState::guideShown, false); });
    // Once Brevant is there: the two next steps the card names.
    const auto open = [this](Tab tab) {
        model_->set(&ModelState::guideShown, false);
        model_->set(&ModelState::tab, tab);
    };
    goStudy_ = new Button(ButtonStyle::primary, QStringLiteral("去「Brevant」页换题目"), QStringLiteral("book.closed.fill"), next);
    goStudy_->setObjectName(QStringLiteral("guideGoStudy"));
    QObject::connect(goStudy_, &QAbstractButton::clicked, this, [open] { open(Tab::study); });
    goAgent_ = new Button(ButtonStyle::chip, QStringLiteral("去「AI Agent」说一句话"), {}, next);
    goAgent_->setObjectName(QStringLiteral("guideGoAgent"));
    QObject::connect(goAgent_, &QAbstractButton::clicked, this, [open] { open(Tab::agent); });
    nextButtons->addWidget(install_);
    nextButtons->addWidget(later_, 0, Qt::AlignVCenter);
    nextButtons->addWidget(goStudy_);
    nextButtons->addWidget(goAgent_, 0, Qt::AlignVCenter);
    nextColumn->addLayout(nextButtons);
    column->addWidget(next);

    auto *connectCard = new Card(this);
    auto *connectColumn = cardColumn(connectCard, 9);
    connectColumn->addWidget(label(QStringLiteral("填上电视的 IP，点「连接」"), 14, QFont::DemiBold, Color::ink, connectCard));
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(8);
    address_ = new QLineEdit(connectCard);
    address_->setObjectName(QStringLiteral("guideAddress"));
    address_->setAccessibleName(QStringLiteral("电视的 IP 地址"));
    address_->setPlaceholderText(QStringLiteral("电视的 IP，如 192.168.1.20"));
    address_->setFont(Kit::font(13, QFont::Normal, Design::monospaced));
    address_->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: rgba(0,0,0,10); border: 1px solid rgba(0,0,0,20); "
                                           "border-radius: 8px; padding: 8px 10px; }")
                                .arg(Color::text.name())
                            + focusRingStyle(QStringLiteral("QLineEdit"), 8, QStringLiteral("7px 9px")));
    QObject::connect(address_, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text != model_->state().ip)
            model_->set(&ModelState::ip, text);
    });
    // 连接 is the default: Enter in the address connects.
    QObject::connect(address_, &QLineEdit::returnPressed, this, [this] { model_->link().connect(); });
    connect_ = new Button(ButtonStyle::primary, QStringLiteral("连接"), QStringLiteral("wifi"), connectCard);
    connect_->setObjectName(QStringLiteral("guideConnect"));
    connect_->setFixedWidth(110);
    QObject::connect(connect_, &QAbstractButton::clicked, this, [this] { model_->link().connect(); });
    scan_ = new Button(ButtonStyle::ghost, QStringLiteral("扫描"), {}, connectCard);
    scan_->setObjectName(QStringLiteral("guideScan"));
    scan_->setFixedWidth(90);
    scan_->setAccessibleName(QStringLiteral("在家里的网络上找电视"));
    QObject::connect(scan_, &QAbstractButton::clicked, this, [this] { model_->link().scan(); });
    fieldRow->addWidget(address_, 1);
    fieldRow->addWidget(connect_);
    fieldRow->addWidget(scan_);
    connectColumn->addLayout(fieldRow);
    found_ = new FoundTvList(model_, connectCard);
    connectColumn->addWidget(found_);
    scanNote_ = wrapped(QString(), 11, Color::dim, connectCard);
    scanNote_->setObjectName(QStringLiteral("guideScanNote"));
    connectColumn->addWidget(scanNote_);
    status_ = wrapped(QString(), 11.5, Color::text, connectCard);
    status_->setObjectName(QStringLiteral("guideStatus"));
    connectColumn->addWidget(status_);
    connectColumn->addWidget(wrapped(QStringLiteral("第一次连接时电视会问「允许 USB 调试吗？」：用遥控器选「允许」，勾上「始终允许」，"
                                                    "以后就不用再按。还没打开电视的「ADB 调试」、不知道 IP？按下面两步做。"),
                                     11, Color::dim, connectCard));
    column->addWidget(connectCard);

    // TVs on Android TV 14 refuse 5555 and pair with a code instead.
    auto *pairCard = new Card(this);
    pairCard->setObjectName(QStringLiteral("pairCard"));
    auto *pairColumn = cardColumn(pairCard, 8);
    pairColumn->addWidget(label(QStringLiteral("电视上是「无线调试」「使用配对码配对设备」？用配对码连"), 14, QFont::DemiBold,
                                Color::ink, pairCard));
    pairColumn->addWidget(wrapped(QStringLiteral("较新的电视（Android TV 11 及以后，Google TV）只有「无线调试」：电视会显示 6 位配对码和"
                                                 "「IP 地址和端口」。照着填进下面，点「配对」，配好后会自动连上，不用在电视上点「允许」。"),
                                  11.5, Color::text, pairCard));
    pairing_ = new PairingForm(model_, pairCard);
    pairColumn->addWidget(pairing_);
    addFamilies(pairColumn, kWirelessFamilies, 11, Color::dim, pairCard);
    pairColumn->addWidget(wrapped(QStringLiteral("电视重启后会自动关掉「无线调试」：在电视上再打开它就行，这里会自己连回去，不用重新配对。"),
                                  11, Color::dim, pairCard));
    column->addWidget(pairCard);
    // The two steps below once the page has painted: laying out their text is
    // the first frame's largest cost, and they sit under the address.
    column->addStretch();
    FirstFrame::then(this, [this, column] { addSteps(column); });
    refreshAll();
}

// "1 在电视上打开「ADB 调试」" with each TV family's menus, and "2 查电视的 IP 地址".
void GuidePage::addSteps(QVBoxLayout *column)
{
    const int at = column->count() - 1; // before the stretch
    auto *debugging = new Card(this);
    auto *debugColumn = cardColumn(debugging, 7);
    debugColumn->addWidget(stepHeading(1, QStringLiteral("在电视上打开「ADB 调试」"), debugging));
    debugColumn->addWidget(wrapped(QStringLiteral("用遥控器在电视的设置里找（每个牌子的叫法不一样）："), 11.5, Color::dim, debugging));
    addFamilies(debugColumn, kFamilies, 11.5, Color::text, debugging);
    debugColumn->addWidget(wrapped(QStringLiteral("找不到的话，在电视的设置里搜「ADB」或「开发者」。"), 11, Color::dim, debugging));
    column->insertWidget(at, debugging);

    auto *address = new Card(this);
    auto *addressColumn = cardColumn(address, 8);
    addressColumn->addWidget(stepHeading(2, QStringLiteral("查电视的 IP 地址"), address));
    addressColumn->addWidget(wrapped(QStringLiteral("电视设置 → 网络（或「网络和互联网」）→ 现在连着的 WiFi → IP 地址，"
                                                    "像 192.168.1.20。电视和这台电脑要连同一个 WiFi。"),
                                     11.5, Color::text, address));
    column->insertWidget(at + 1, address);
}

void GuidePage::showEvent(QShowEvent *event)
{
    Page::showEvent(event);
    if (!state().deviceSerial)
        address_->setFocus(Qt::OtherFocusReason);
}

void GuidePage::refresh(Field field)
{
    const ModelState &s = state();
    if (address_->text() != s.ip)
        address_->setText(s.ip);
    const bool connected = TvWords::connected(s);
    connect_->setBusy(s.connecting);
    connect_->setEnabled(!s.connecting);
    scan_->setBusy(s.scanning);
    scan_->setEnabled(!s.scanning);
    pairing_->refresh(s);
    status_->setText(!s.waitingForAllow.isEmpty() ? QStringLiteral("正在等电视上的「允许」：用遥控器选「允许」。")
                     : s.connecting               ? QStringLiteral("正在连接…")
                     : s.awayWireless && !connected ? TvLinkModel::awayWirelessWords
                     : connected                  ? QStringLiteral("已连上 ") + (s.deviceName.isEmpty() ? *s.deviceSerial : s.deviceName)
                                                  : QString());
    status_->setVisible(!status_->text().isEmpty());
    scanNote_->setText(s.scanNote);
    scanNote_->setVisible(!s.scanNote.isEmpty());
    if (field == Field::foundTvs || field == Field::scanning || field == Field::tab)
        found_->refresh();

    // The next step once connected: 一键安装, or what is left when Brevant is there.
    nextCard_->setVisible(connected);
    const QString name = connected ? (s.deviceName.isEmpty() ? *s.deviceSerial : s.deviceName) : QString();
    const bool ready = s.installedVersion.isPresent() && s.homeTaken == true;
    nextTitle_->setText(ready ? QStringLiteral("✓ ") + name + QStringLiteral(" 已经装好 Brevant")
                              : QStringLiteral("✓ 已连上 ") + name + QStringLiteral("，下一步：一键安装"));
    nextText_->setText(ready ? QStringLiteral("孩子开电视会先做题。去「Brevant」页换题目，或者在「AI Agent」里说一句话。")
                             : QStringLiteral("一键安装会把 Brevant 装到电视上、设为电视的桌面、关掉屏保、让电视插电常亮："
                                              "以后孩子打开电视先做题，做对了才能看。"));
    // The keyboard stays on the card when its buttons change.
    const bool focusOnCard = nextCard_->isAncestorOf(QApplication::focusWidget());
    goStudy_->setVisible(ready);
    goAgent_->setVisible(ready);
    if (ready && focusOnCard && !goStudy_->hasFocus() && !goAgent_->hasFocus())
        goStudy_->setFocus(Qt::OtherFocusReason);
    else if (!ready && focusOnCard && (goStudy_->hasFocus() || goAgent_->hasFocus()))
        install_->setFocus(Qt::OtherFocusReason);
    install_->setVisible(!ready);
    later_->setVisible(!ready);
    install_->setEnabled(connected && !s.installing);
    install_->setBusy(s.installing);
}
