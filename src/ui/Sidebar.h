#pragma once
#include <QWidget>

#include "models/board/ModelState.h"

class HelperModel;
class QLabel;

// The left column: the header, one row per page, the AI balance box and the version line.
class Sidebar : public QWidget {
public:
    explicit Sidebar(HelperModel *model, QWidget *parent = nullptr);
    void refresh(Field field);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showBalance();

    HelperModel *model_;
    QLabel *trialBadge_;
    QLabel *balanceLine_;
    QLabel *usedLine_;
};
