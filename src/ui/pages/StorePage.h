#pragma once
#include "Page.h"

class QLabel;

// The four things the app can put on the TV, as cards.
class StorePage : public Page {
public:
    explicit StorePage(HelperModel *model, QWidget *parent = nullptr);

protected:
    void refresh(Field field) override;

private:
    QLabel *header_;
    QWidget *refresh_;
    QList<class StoreCard *> cards_;
};
