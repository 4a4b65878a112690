#pragma once
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// Symbol images by the symbol names the screens use, drawn from the bundled
// Bootstrap Icons (MIT) through one mapping table.
namespace Icons {
// The bundled icon file that stands for `symbol`, or empty when none does.
QString resourceFor(const QString &symbol);
QPixmap pixmap(const QString &symbol, const QColor &color, int size, qreal devicePixelRatio = 1.0);
}
