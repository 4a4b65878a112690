#pragma once
#include <QList>

class QWidget;

// The controls Tab visits, in the order the screen shows them: each layout's
// items in turn (a row left to right, a column top to bottom), a stacked
// widget's shown page, a scroll area's contents. Only controls that are
// shown, enabled and take focus by Tab; a control's own insides (a combo
// box's, a text view's) are no stops of their own.
namespace TabChain {

QList<QWidget *> stops(QWidget *root);
// The stop after (forward) or before `from`, round the end. A control that
// has just been hidden or disabled hands on to its neighbour in that order;
// from elsewhere, the first (or the last). None when there are no stops.
QWidget *step(QWidget *root, QWidget *from, bool forward);

}
