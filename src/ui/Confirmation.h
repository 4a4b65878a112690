#pragma once
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include "core/Question.h"

namespace Confirmation {

// Asks `question` in a window-modal message box over `parent` (without a
// nested event loop) and resolves with the chosen index; a closed box is the
// last choice, the way out.
QCoro::Task<int> ask(QPointer<QWidget> parent, Question question);

}
