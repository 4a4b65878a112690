#include "TabChain.h"

#include <QLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QWidget>

namespace TabChain {

namespace {

struct Walk {
    QWidget *root;
    QWidget *keep = nullptr; // listed even while hidden or disabled
    QList<QWidget *> out = {};
};

void walk(QWidget *widget, Walk &w);

void walkLayout(QLayout *layout, Walk &w, QList<QWidget *> &placed)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget()) {
            placed.append(widget);
            walk(widget, w);
        } else if (QLayout *inner = item->layout()) {
            walkLayout(inner, w, placed);
        }
    }
}

void walk(QWidget *widget, Walk &w)
{
    if (widget != w.root && widget->isWindow())
        return;
    if (widget == w.keep) {
        w.out.append(widget);
        return;
    }
    if (!widget->isVisible() || !widget->isEnabled())
        return;
    if (auto *stack = qobject_cast<QStackedWidget *>(widget)) {
        if (stack->currentWidget())
            walk(stack->currentWidget(), w);
        return;
    }
    const bool stop = (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->focusProxy();
    if (stop)
        w.out.append(widget);
    if (auto *scroll = qobject_cast<QScrollArea *>(widget)) {
        if (scroll->widget())
            walk(scroll->widget(), w);
        return;
    }
    if (stop)
        return;
    QList<QWidget *> placed;
    if (widget->layout())
        walkLayout(widget->layout(), w, placed);
    // Children no layout places (drawn over the others) come after.
    for (QObject *child : widget->children()) {
        auto *c = qobject_cast<QWidget *>(child);
        if (c && !placed.contains(c))
            walk(c, w);
    }
}

}

QList<QWidget *> stops(QWidget *root)
{
    Walk w{root};
    walk(root, w);
    return w.out;
}

QWidget *step(QWidget *root, QWidget *from, bool forward)
{
    // Focus inside a stop (a combo box's own field) counts as on it.
    QWidget *on = from;
    while (on && on != root && !((on->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !on->focusProxy()))
        on = on->parentWidget();
    Walk w{root, on && on != root && root->isAncestorOf(on) ? on : nullptr};
    walk(root, w);
    QList<QWidget *> &stops = w.out;
    const qsizetype at = w.keep ? stops.indexOf(w.keep) : -1;
    const bool able = w.keep && w.keep->isVisible() && w.keep->isEnabled();
    if (at >= 0 && !able)
        stops.removeAt(at); // its place stays: the next one is after it
    if (stops.isEmpty())
        return nullptr;
    if (at < 0)
        return forward ? stops.first() : stops.last();
    const qsizetype n = stops.size();
    if (!able)
        return stops.at(forward ? at % n : (at + n - 1) % n);
    return stops.at((at + (forward ? 1 : n - 1)) % n);
}

}
