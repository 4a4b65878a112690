#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QStringList>

// The visual kit every screen is drawn from: the palette, the card, the four
// button styles, card headings and explanation cards. Sizes are in logical
// pixels (the points of the original design).
namespace Kit {

namespace Color {
inline const QColor bg{246, 249, 255};
inline const QColor side{255, 255, 255};
inline const QColor card{255, 255, 255};
inline const QColor card2{241, 246, 255};
inline const QColor accent{22, 119, 255};
inline const QColor text{51, 65, 85};
inline const QColor ink{15, 30, 51};
inline const QColor dim{100, 116, 139};
inline const QColor green{18, 160, 107};
inline const QColor red{220, 75, 75};
inline const QColor orange{234, 138, 43};
inline const QColor hairline{227, 235, 247};
}

QColor withAlpha(QColor color, double alpha);
// A colour as a style sheet writes it: "rgba(r,g,b,a)".
QString rgba(const QColor &color);

enum class Design { normal, rounded, monospaced };
QFont font(double size, QFont::Weight weight = QFont::Normal, Design design = Design::normal);

// A white rounded card with a hairline border and 16 px of padding.
class Card : public QFrame {
public:
    explicit Card(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

enum class ButtonStyle { primary, ghost, chip, icon };

// A button drawn in one of the four styles; pressed, the label and fill dim.
// While busy, a small spinner stands in front of the text (in place of the symbol).
// Focused from the keyboard the window's focus ring goes round it (FocusRing); Enter and Space press it.
// Checked (a toggle such as 详情), it is tinted with the accent.
class Button : public QAbstractButton {
public:
    Button(ButtonStyle style, const QString &text, const QString &symbol = {}, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    void setSymbol(const QString &symbol);
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    void setLabelColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    ButtonStyle style_;
    QString symbol_;
    QColor labelColor_;
    bool busy_ = false;
    int spinnerTimer_ = 0;
    int spinnerAngle_ = 0;
};

// A small spinning arc.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget *parent = nullptr, int size = 12);

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int timer_ = 0;
    int angle_ = 0;
};

// A small spinner and a grey line of text beside it; shown while an operation runs.
class BusyLine : public QWidget {
public:
    explicit BusyLine(QWidget *parent = nullptr, double textSize = 11, int spacing = 6);
    // Shows the line with `text`, or hides it when `text` is empty. Short of
    // room the text ends in "…" (ElideRight, the default) or loses its middle.
    void showText(const QString &text);
    void setElideMode(Qt::TextElideMode mode);
    QLabel *textLabel() const { return text_; }

private:
    QLabel *text_;
};

void drawSpinner(QPainter &painter, const QRectF &rect, int angle, const QColor &color);

// A line edit's border while it has focus (by click too: where typing goes), as a
// style sheet rule for its :focus state (its border grows by a pixel: the padding
// shrinks by one to keep the text still). The keyboard's ring goes round it as
// round every control (FocusRing).
QString focusRingStyle(const QString &selector, qreal radius, const QString &padding);

// A text label in the kit's type and colour.
QLabel *label(const QString &text, double size, QFont::Weight weight, const QColor &color,
                    QWidget *parent = nullptr, Design design = Design::normal);
void setLabelColor(QWidget *label, const QColor &color);

// A symbol on a tinted disc or rounded square (the tint at 18 % behind it).
class SymbolBadge : public QWidget {
public:
    enum class Shape { circle, rounded };
    SymbolBadge(const QString &symbol, const QColor &tint, int size, int iconSize, Shape shape, QWidget *parent = nullptr);
    void setLook(const QString &symbol, const QColor &tint);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString symbol_;
    QColor tint_;
    int iconSize_;
    Shape shape_;
    double fillAlpha_ = 0.18;
};

// A card heading: the symbol in the accent colour and the title.
QWidget *sectionTitle(const QString &title, const QString &symbol, QWidget *parent = nullptr);

// A complete explanation card: a title and one bulleted, wrapping line per item.
Card *infoCard(const QString &title, const QStringList &items, QWidget *parent = nullptr);

}
