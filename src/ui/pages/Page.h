#pragma once
#include <QWidget>

#include "models/board/ModelState.h"

class HelperModel;

// A page of the window: it redraws from the model whenever a field changes
// and keeps no state of its own.
class Page : public QWidget {
public:
    explicit Page(HelperModel *model, QWidget *parent = nullptr);

protected:
    virtual void refresh(Field field) = 0;
    // Call at the end of a subclass's constructor.
    void refreshAll();
    const ModelState &state() const;

    HelperModel *model_;
};
