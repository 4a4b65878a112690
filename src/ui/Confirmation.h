#pragma once
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include "core/Question.h"

namespace Confirmation {

// Asks `question` in a window-modal message box over `parent` (without a
// nested event loop) and resolves with the chosen index; a box closed without
// a button is the last choice, the way out, and a box gone with its window is
// no answer (-1).
QCoro::Task<int> ask(QPointer<QWidget> parent, Question question);

}
