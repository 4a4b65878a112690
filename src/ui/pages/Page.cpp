#include "Page.h"

#include "models/HelperModel.h"

Page::Page(HelperModel *model, QWidget *parent)
    : QWidget(parent), model_(model)
{
    QObject::connect(&model_->board(), &StateBoard::changed, this, [this](Field field) { refresh(field); });
}

void Page::refreshAll() { refresh(Field::tab); }

const ModelState &Page::state() const { return model_->state(); }
