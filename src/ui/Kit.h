#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QFrame>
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
class Button : public QAbstractButton {
public:
    Button(ButtonStyle style, const QString &text, const QString &symbol = {}, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ButtonStyle style_;
    QString symbol_;
};

// A card heading: the symbol in the accent colour and the title.
QWidget *sectionTitle(const QString &title, const QString &symbol, QWidget *parent = nullptr);

// A complete explanation card: a title and one bulleted, wrapping line per item.
Card *infoCard(const QString &title, const QStringList &items, QWidget *parent = nullptr);

}
