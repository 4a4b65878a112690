#pragma once
#include "Page.h"

class QLabel;
class QLineEdit;
class FoundTvList;
class QVBoxLayout;
class PairingForm;
namespace Kit { class Button; }

// The first start: the address with 连接 and 扫描, how to turn on the TV's
// ADB debugging (the menus of the TV families Chinese homes have) and where
// the TV shows its address, and once connected the next step, 一键安装.
// Shown while no TV has ever been connected, and from 第一次用 later.
class GuidePage : public Page {
public:
    explicit GuidePage(HelperModel *model, QWidget *parent = nullptr);

protected:
    void refresh(Field field) override;
    void showEvent(QShowEvent *event) override;

private:
    void addSteps(QVBoxLayout *column);

    QLineEdit *address_;
    Kit::Button *connect_, *scan_, *install_, *later_, *goStudy_, *goAgent_;
    QLabel *status_, *scanNote_, *nextTitle_, *nextText_;
    QWidget *nextCard_;
    FoundTvList *found_;
    PairingForm *pairing_;
};
