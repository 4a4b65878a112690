#include "TabChain.h"

#include <QLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QWidget>

namespace TabChain {

namespace {

void walk(QWidget *widget, QWidget *root, QList<QWidget *> &out);

void walkLayout(QLayout *layout, QWidget *root, QList<QWidget *> &out, QList<QWidget *> &placed)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget()) {
            placed.append(widget);
            walk(widget, root, out);
        } else if (QLayout *inner = item->layout()) {
            walkLayout(inner, root, out, placed);
        }
    }
}

void walk(QWidget *widget, QWidget *root, QList<QWidget *> &out)
{
    if ((widget != root && widget->isWindow()) || !widget->isVisible() || !widget->isEnabled())
        return;
    if (auto *stack = qobject_cast<QStackedWidget *>(widget)) {
        if (stack->currentWidget())
            walk(stack->currentWidget(), root, out);
        return;
    }
    const bool stop = (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->focusProxy();
    if (stop)
        out.append(widget);
    if (auto *scroll = qobject_cast<QScrollArea *>(widget)) {
        if (scroll->widget())
            walk(scroll->widget(), root, out);
        return;
    }
    if (stop)
        return;
    QList<QWidget *> placed;
    if (widget->layout())
        walkLayout(widget->layout(), root, out, placed);
    // Children no layout places (drawn over the others) come after.
    for (QObject *child : widget->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (w && !placed.contains(w))
            walk(w, root, out);
    }
}

}

QList<QWidget *> stops(QWidget *root)
{
    QList<QWidget *> out;
    walk(root, root, out);
    return out;
}

QWidget *step(const QList<QWidget *> &stops, QWidget *from, bool forward)
{
    if (stops.isEmpty())
        return nullptr;
    qsizetype at = stops.indexOf(from);
    // Focus inside a stop (a combo box's own field) counts as on it.
    for (qsizetype i = 0; at < 0 && from && i < stops.size(); ++i)
        if (stops.at(i)->isAncestorOf(from))
            at = i;
    if (at < 0)
        return forward ? stops.first() : stops.last();
    const qsizetype n = stops.size();
    return stops.at((at + (forward ? 1 : n - 1)) % n);
}

}
