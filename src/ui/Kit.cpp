#include "Kit.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <utility>

#include "FocusRing.h"
#include "Icons.h"

namespace Kit {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

QString rgba(const QColor &color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF());
}

QFont font(double size, QFont::Weight weight, Design design)
{
    QFont f = design == Design::monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    // Chinese in the simplified face whatever the design: a monospaced CJK face
    // of its own would be one more large face to load (4 MB, a few ms before
    // the first frame) for glyphs that are full width in either.
    f.setFamilies({f.family(), QStringLiteral("Noto Sans CJK SC")});
    f.setPixelSize(qMax(1, qRound(size)));
    f.setWeight(weight);
    return f;
}

namespace {

void roundedRect(QPainter &p, const QRectF &r, qreal radius, const QColor &fill, const QColor &border = {})
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
    if (border.isValid()) {
        p.setPen(QPen(border, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius); // inside the edge
    }
}

struct StyleLook {
    QFont font;
    QColor label, labelPressed;
    QColor fill, fillPressed;
    QColor border;
    QMargins padding;
    qreal radius; // negative: a capsule
};

StyleLook lookOf(ButtonStyle style)
{
    const QColor white = Qt::white;
    const QColor black = Qt::black;
    switch (style) {
    case ButtonStyle::primary:
        return {font(13, QFont::DemiBold), white, white, Color::accent, withAlpha(Color::accent, 0.72), {}, {14, 8, 14, 8}, 9};
    case ButtonStyle::ghost:
        return {font(13, QFont::Medium), Color::text, withAlpha(Color::text, 0.65), withAlpha(white, 0.05),
                withAlpha(white, 0.1), withAlpha(black, 0.08), {12, 7, 12, 7}, 9};
    case ButtonStyle::chip:
        return {font(11.5), withAlpha(Color::text, 0.9), withAlpha(Color::text, 0.6), withAlpha(white, 0.07),
                withAlpha(white, 0.12), withAlpha(black, 0.07), {9, 5, 9, 5}, -1};
    case ButtonStyle::icon:
        return {font(12, QFont::Medium), withAlpha(Color::text, 0.85), withAlpha(Color::text, 0.6), withAlpha(white, 0.06),
                withAlpha(white, 0.12), withAlpha(black, 0.08), {0, 0, 0, 0}, 8};
    }
    return {};
}

constexpr int kIconGap = 5;

}

// The card's padding is its layout's margins alone; margins on the frame as
// well doubled it on cards made before they had a parent.
Card::Card(QWidget *parent)
    : QFrame(parent)
{
}

void Card::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    roundedRect(p, rect(), 14, Color::card, Color::hairline);
}

Button::Button(ButtonStyle style, const QString &text, const QString &symbol, QWidget *parent)
    : QAbstractButton(parent), style_(style), symbol_(symbol)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFont(lookOf(style).font);
    FocusRing::setRadius(this, lookOf(style).radius);
    if (style == ButtonStyle::primary || style == ButtonStyle::ghost)
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    else
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Button::sizeHint() const
{
    if (style_ == ButtonStyle::icon)
        return {32, 30};
    const StyleLook look = lookOf(style_);
    const QFontMetrics metrics(look.font);
    int width = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    if (!symbol_.isEmpty())
        width += metrics.height() + (text().isEmpty() ? 0 : kIconGap);
    return {width + look.padding.left() + look.padding.right(),
            metrics.height() + look.padding.top() + look.padding.bottom()};
}

void Button::paintEvent(QPaintEvent *)
{
    const StyleLook look = lookOf(style_);
    const bool pressed = isDown();
    QPainter p(this);
    if (!isEnabled())
        p.setOpacity(0.45); // disabled: the whole button fades
    const QRectF r = rect();
    const qreal radius = look.radius < 0 ? r.height() / 2 : look.radius;
    const bool checked = isCheckable() && isChecked();
    roundedRect(p, r, radius, checked ? withAlpha(Color::accent, 0.14) : pressed ? look.fillPressed : look.fill,
                checked ? withAlpha(Color::accent, 0.5) : look.border);

    QColor labelColor = pressed ? look.labelPressed : look.label;
    if (checked)
        labelColor = Color::accent;
    if (labelColor_.isValid())
        labelColor = pressed ? withAlpha(labelColor_, labelColor_.alphaF() * 0.7) : labelColor_;
    const QFontMetrics metrics(look.font);
    const int iconSize = style_ == ButtonStyle::icon ? 15 : metrics.ascent();
    const int textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const bool leading = busy_ || !symbol_.isEmpty();
    const int contentWidth = textWidth + (leading ? iconSize + (textWidth ? kIconGap : 0) : 0);
    int x = int(r.center().x() - contentWidth / 2.0);
    if (busy_) {
        drawSpinner(p, QRectF(x, r.center().y() - iconSize / 2.0, iconSize, iconSize), spinnerAngle_, labelColor);
        x += iconSize + kIconGap;
    } else if (!symbol_.isEmpty()) {
        p.drawPixmap(x, int(r.center().y() - iconSize / 2.0),
                     Icons::pixmap(symbol_, labelColor, iconSize, devicePixelRatioF()));
        x += iconSize + kIconGap;
    }
    if (textWidth) {
        p.setFont(look.font);
        p.setPen(labelColor);
        p.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
}

// Enter presses a focused button as Space does (the kit's buttons are no QPushButton).
void Button::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier
        && isEnabled()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

QString focusRingStyle(const QString &selector, qreal radius, const QString &padding)
{
    return selector + QStringLiteral(":focus { border: 2px solid %1; border-radius: %2px; padding: %3; }")
                          .arg(rgba(withAlpha(Color::accent, 0.85)))
                          .arg(radius)
                          .arg(padding);
}

void Button::setSymbol(const QString &symbol)
{
    symbol_ = symbol;
    updateGeometry();
    update();
}

void Button::setBusy(bool busy)
{
    if (busy_ == busy)
        return;
    busy_ = busy;
    if (busy)
        spinnerTimer_ = startTimer(80);
    else if (spinnerTimer_)
        killTimer(std::exchange(spinnerTimer_, 0));
    updateGeometry();
    update();
}

void Button::setLabelColor(const QColor &color)
{
    labelColor_ = color;
    update();
}

void Button::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != spinnerTimer_)
        return QAbstractButton::timerEvent(event);
    spinnerAngle_ = (spinnerAngle_ + 30) % 360;
    update();
}

void drawSpinner(QPainter &painter, const QRectF &rect, int angle, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(rect.adjusted(1, 1, -1, -1), -angle * 16, 270 * 16);
    painter.restore();
}

Spinner::Spinner(QWidget *parent, int size)
    : QWidget(parent)
{
    setFixedSize(size, size);
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    drawSpinner(p, rect(), angle_, Color::dim);
}

void Spinner::timerEvent(QTimerEvent *)
{
    angle_ = (angle_ + 30) % 360;
    update();
}

void Spinner::showEvent(QShowEvent *)
{
    if (!timer_)
        timer_ = startTimer(80);
}

void Spinner::hideEvent(QHideEvent *)
{
    if (timer_)
        killTimer(std::exchange(timer_, 0));
}

namespace {
// One line that, short of room, ends in "…" instead of being cut through a
// character; its text and its tooltip stay whole.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    Qt::TextElideMode mode = Qt::ElideRight;
    QSize minimumSizeHint() const override
    {
        return QSize(fontMetrics().horizontalAdvance(QStringLiteral("正在…")), QLabel::minimumSizeHint().height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        const QRect room = contentsRect();
        p.drawText(room, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), mode, room.width()));
    }
};
}

BusyLine::BusyLine(QWidget *parent, double textSize, int spacing)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addWidget(new Spinner(this));
    text_ = new ElidedLabel(this);
    text_->setTextFormat(Qt::PlainText);
    text_->setFont(Kit::font(textSize));
    setLabelColor(text_, Color::dim);
    row->addWidget(text_, 1);
}

void BusyLine::setElideMode(Qt::TextElideMode mode)
{
    static_cast<ElidedLabel *>(text_)->mode = mode;
    text_->update();
}

void BusyLine::showText(const QString &text)
{
    text_->setText(text);
    text_->setToolTip(text);
    setVisible(!text.isEmpty());
}

QLabel *label(const QString &text, double size, QFont::Weight weight, const QColor &color, QWidget *parent, Design design)
{
    auto *l = new QLabel(parent);
    // Texts come from the TV and from services too: never read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(font(size, weight, design));
    setLabelColor(l, color);
    return l;
}

void setLabelColor(QWidget *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

SymbolBadge::SymbolBadge(const QString &symbol, const QColor &tint, int size, int iconSize, Shape shape, QWidget *parent)
    : QWidget(parent), symbol_(symbol), tint_(tint), iconSize_(iconSize), shape_(shape)
{
    setFixedSize(size, size);
}

void SymbolBadge::setLook(const QString &symbol, const QColor &tint)
{
    symbol_ = symbol;
    tint_ = tint;
    update();
}

void SymbolBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(tint_, fillAlpha_));
    if (shape_ == Shape::circle)
        p.drawEllipse(rect());
    else
        p.drawRoundedRect(rect(), 9, 9);
    p.drawPixmap((width() - iconSize_) / 2, (height() - iconSize_) / 2,
                 Icons::pixmap(symbol_, tint_, iconSize_, devicePixelRatioF()));
}

QWidget *sectionTitle(const QString &title, const QString &symbol, QWidget *parent)
{
    auto *row = new QWidget(parent);
    // Its own height only: extra room in a card goes below, so every card's
    // heading sits the same distance from its top.
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *icon = new QLabel(row);
    icon->setPixmap(Icons::pixmap(symbol, Color::accent, 12, row->devicePixelRatioF()));
    auto *label = new QLabel(title, row);
    label->setFont(font(13, QFont::DemiBold));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Color::ink);
    label->setPalette(palette);
    layout->addWidget(icon);
    layout->addWidget(label);
    layout->addStretch();
    return row;
}

Card *infoCard(const QString &title, const QStringList &items, QWidget *parent)
{
    auto *card = new Card(parent);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    auto *heading = new QLabel(title, card);
    heading->setFont(font(12.5, QFont::DemiBold));
    heading->setStyleSheet(QStringLiteral("color: %1").arg(Color::ink.name()));
    column->addWidget(heading);
    for (const QString &item : items) {
        auto *row = new QHBoxLayout;
        row->setSpacing(7);
        auto *bullet = new QLabel(QStringLiteral("·"), card);
        bullet->setFont(font(12, QFont::Bold));
        bullet->setStyleSheet(QStringLiteral("color: %1").arg(Color::accent.name()));
        bullet->setAlignment(Qt::AlignTop);
        auto *text = new QLabel(item, card);
        text->setFont(font(11.5));
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("color: rgba(51, 65, 85, 217)"));
        text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        row->addWidget(bullet, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        column->addLayout(row);
    }
    return card;
}

}
