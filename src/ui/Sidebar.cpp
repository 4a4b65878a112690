#include "Sidebar.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <optional>

#include "BalanceText.h"
#include "FocusRing.h"
#include "Icons.h"
#include "Kit.h"
#include "TabInfo.h"
#include "models/HelperModel.h"
#include "update/UpdateCheck.h"

using namespace Kit;

namespace {

// One sidebar row: icon and title, tinted and filled when its page is shown.
// A page's row, or (no tab) the row of the first-start guide.
class TabRow : public QAbstractButton {
public:
    TabRow(HelperModel *model, std::optional<Tab> tab, QWidget *parent)
        : QAbstractButton(parent), model_(model), tab_(tab)
    {
        setObjectName(tab ? QStringLiteral("tabRow-") + Tabs::rawValue(*tab) : QStringLiteral("guideRow"));
        setText(tab ? QString::fromUtf8(tabInfo(*tab).title) : QStringLiteral("第一次用 / 帮助"));
        setAccessibleName(tab ? text() : QStringLiteral("第一次用：怎么连上电视"));
        setFocusPolicy(Qt::StrongFocus); // in the Tab chain; Space or Enter opens the page
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QObject::connect(this, &QAbstractButton::clicked, this, [this] {
            model_->set(&ModelState::guideShown, !tab_.has_value());
            if (tab_)
                model_->set(&ModelState::tab, *tab_);
        });
    }
    QSize sizeHint() const override { return {178, QFontMetrics(Kit::font(13)).height() + 16}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ModelState &s = model_->state();
        const bool selected = tab_ ? !s.guideShown && s.tab == *tab_ : s.guideShown;
        const QColor color = selected ? Color::accent : withAlpha(Color::text, 0.8);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(Color::accent, 0.22));
            p.drawRoundedRect(rect(), 8, 8);
        }
        const int iconSize = 13;
        const QString symbol = tab_ ? QString::fromLatin1(tabInfo(*tab_).symbol) : QStringLiteral("questionmark.circle.fill");
        p.drawPixmap(10 + (18 - iconSize) / 2, (height() - iconSize) / 2,
                     Icons::pixmap(symbol, color, iconSize, devicePixelRatioF()));
        p.setFont(Kit::font(13, selected ? QFont::DemiBold : QFont::Normal));
        p.setPen(color);
        p.drawText(rect().adjusted(10 + 18 + 9, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

private:
    HelperModel *model_;
    std::optional<Tab> tab_;
};

// One line of small grey text that acts as a button (Space or Enter too),
// drawn by hand: a style sheet on a push button slows the first frame.
class TextLink : public QAbstractButton {
public:
    TextLink(const QString &text, QWidget *parent) : QAbstractButton(parent)
    {
        setText(text);
        setFont(Kit::font(9.5));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        FocusRing::setRadius(this, 4);
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 2, fontMetrics().height() + 2}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(isDown() ? withAlpha(Color::dim, 0.7) : Color::dim);
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
};

// The small blue logo tile.
class Logo : public QWidget {
public:
    explicit Logo(QWidget *parent) : QWidget(parent) { setFixedSize(34, 34); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, 34, 34);
        gradient.setColorAt(0, Color::accent);
        gradient.setColorAt(1, withAlpha(Color::accent, 0.55));
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawRoundedRect(rect(), 9, 9);
        p.drawPixmap(9, 9, Icons::pixmap(QStringLiteral("tv.fill"), Color::ink, 16, devicePixelRatioF()));
    }
};

// The soft blue box around the balance.
class BalanceBox : public QWidget {
public:
    explicit BalanceBox(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Color::hairline, 1));
        p.setBrush(Color::card2);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

}

Sidebar::Sidebar(HelperModel *model, QWidget *parent)
    : QWidget(parent), model_(model)
{
    setFixedWidth(206);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->setSpacing(9);
    header->addWidget(new Logo(this));
    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    names->addWidget(Kit::label(QStringLiteral("Quorrel"), 15, QFont::Bold, Color::ink, this));
    names->addWidget(Kit::label(QStringLiteral("Brevant · 去广告 · 音乐"), 9.5, QFont::Normal, Color::dim, this));
    header->addLayout(names);
    header->addStretch();
    column->addLayout(header);
    column->addSpacing(12);

    for (const TabInfo &info : kTabs)
        column->addWidget(new TabRow(model_, info.tab, this));
    column->addSpacing(6);
    column->addWidget(new TabRow(model_, std::nullopt, this));
    column->addStretch();

    auto *box = new BalanceBox(this);
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(10, 10, 10, 10);
    boxColumn->setSpacing(7);
    auto *boxTitle = new QHBoxLayout;
    boxTitle->addWidget(Kit::label(QStringLiteral("AI 额度"), 11, QFont::Normal, Color::dim, box));
    trialBadge_ = Kit::label(QStringLiteral("试用"), 9, QFont::DemiBold, Color::orange, box);
    trialBadge_->setObjectName(QStringLiteral("trialBadge"));
    trialBadge_->setStyleSheet(QStringLiteral("padding: 1px 5px; border-radius: 7px; background: rgba(234, 138, 43, 41);"));
    boxTitle->addWidget(trialBadge_);
    boxTitle->addStretch();
    boxColumn->addLayout(boxTitle);
    balanceLine_ = Kit::label(QString(), 15, QFont::DemiBold, Color::text, box, Design::rounded);
    balanceLine_->setObjectName(QStringLiteral("balanceLine"));
    boxColumn->addWidget(balanceLine_);
    usedLine_ = Kit::label(QString(), 10, QFont::Normal, Color::dim, box);
    usedLine_->setObjectName(QStringLiteral("usedLine"));
    boxColumn->addWidget(usedLine_);
    auto *recharge = new Button(ButtonStyle::ghost, QStringLiteral("充值 / 换 Key"), QStringLiteral("creditcard.fill"), box);
    recharge->setObjectName(QStringLiteral("rechargeButton"));
    QObject::connect(recharge, &QAbstractButton::clicked, this, [this] { model_->set(&ModelState::showRecharge, true); });
    boxColumn->addWidget(recharge);
    column->addWidget(box);

    column->addSpacing(6);
    auto *version = new TextLink(QStringLiteral("v") + UpdateCheck::currentVersion() + QStringLiteral(" · 检查更新"), this);
    version->setObjectName(QStringLiteral("versionLine"));
    QObject::connect(version, &QAbstractButton::clicked, this, [this] { model_->update().check(true); });
    column->addWidget(version);
    showBalance();
}

void Sidebar::refresh(Field field)
{
    switch (field) {
    case Field::tab:
    case Field::guideShown:
        for (QAbstractButton *row : findChildren<QAbstractButton *>())
            if (row->objectName().startsWith(QLatin1String("tabRow-")) || row->objectName() == QLatin1String("guideRow"))
                row->update();
        break;
    case Field::keyInvalid:
    case Field::balanceUSD:
    case Field::usedUSD:
    case Field::balanceError:
    case Field::balanceQuerying:
    case Field::apiKey:
        showBalance();
        break;
    default:
        break;
    }
}

void Sidebar::showBalance()
{
    const ModelState &s = model_->state();
    const BalanceText::Input in{s.keyInvalid, s.balanceUSD, s.usedUSD, s.balanceError, model_->ai().usingTrialKey(),
                                !model_->ai().effectiveKey().isEmpty(), s.balanceQuerying};
    trialBadge_->setVisible(in.usingTrialKey);
    balanceLine_->setText(BalanceText::balanceLine(in));
    QPalette palette = balanceLine_->palette();
    palette.setColor(QPalette::WindowText, s.keyInvalid ? Color::red : Color::text);
    balanceLine_->setPalette(palette);
    const auto used = BalanceText::usedLine(in);
    usedLine_->setVisible(used.has_value());
    usedLine_->setText(used.value_or(QString()));
}

void Sidebar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Color::side);
    p.fillRect(QRect(width() - 1, 0, 1, height()), Color::hairline);
}
