#include "Icons.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace Icons {

namespace {
const QHash<QString, QString> &table()
{
    static const QHash<QString, QString> map{
        {"tv.fill", "tv-fill"},
        {"sparkles", "stars"},
        {"square.grid.2x2.fill", "grid-fill"},
        {"shield.lefthalf.filled", "shield-shaded"},
        {"shield.checkered", "shield-check"},
        {"shield.slash", "shield-slash"},
        {"book.closed.fill", "book-fill"},
        {"moon.stars.fill", "moon-stars-fill"},
        {"music.note.list", "music-note-list"},
        {"music.note", "music-note"},
        {"clock.fill", "clock-fill"},
        {"creditcard.fill", "credit-card-fill"},
        {"wifi", "wifi"},
        {"arrow.clockwise", "arrow-clockwise"},
        {"paperplane.fill", "send-fill"},
        {"arrow.up.right.square", "arrow-up-right-square"},
        {"arrow.down.circle.fill", "arrow-down-circle-fill"},
        {"arrow.down.app.fill", "box-arrow-in-down"},
        {"square.and.arrow.down.fill", "download"},
        {"wand.and.stars", "magic"},
        {"text.badge.checkmark", "card-checklist"},
        {"plus.circle.fill", "plus-circle-fill"},
        {"stop.fill", "stop-fill"},
        {"play.fill", "play-fill"},
        {"xmark", "x-lg"},
        {"questionmark.circle.fill", "question-circle-fill"},
    };
    return map;
}
}

QPixmap draw(const QString &symbol, const QColor &color, int size, qreal devicePixelRatio);

QString resourceFor(const QString &symbol)
{
    const QString name = table().value(symbol);
    return name.isEmpty() ? QString() : QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

QPixmap pixmap(const QString &symbol, const QColor &color, int size, qreal devicePixelRatio)
{
    // Drawn once per look: widgets ask again on every paint.
    static QHash<QString, QPixmap> drawn;
    const QString key = symbol + QLatin1Char('|') + QString::number(color.rgba(), 16) + QLatin1Char('|')
                        + QString::number(size) + QLatin1Char('|') + QString::number(devicePixelRatio);
    if (const auto found = drawn.constFind(key); found != drawn.cend())
        return *found;
    if (drawn.size() > 256)
        drawn.clear();
    QPixmap image = draw(symbol, color, size, devicePixelRatio);
    drawn.insert(key, image);
    return image;
}

QPixmap draw(const QString &symbol, const QColor &color, int size, qreal devicePixelRatio)
{
    QFile file(resourceFor(symbol));
    QPixmap image(QSize(size, size) * devicePixelRatio);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(devicePixelRatio);
    if (!file.open(QIODevice::ReadOnly))
        return image;
    QByteArray svg = file.readAll();
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    QPainter painter(&image);
    painter.setOpacity(color.alphaF());
    renderer.render(&painter, QRectF(0, 0, size, size));
    return image;
}

}
