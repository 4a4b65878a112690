#pragma once
#include "Page.h"

class BrevantNote;
class TvNote;
class QLabel;
class QVBoxLayout;
namespace Kit { class BusyLine; class Button; class SymbolBadge; }

// The ad-block page.
class AdsPage : public Page {
public:
    explicit AdsPage(HelperModel *model, QWidget *parent = nullptr);

protected:
    void refresh(Field field) override;

private:
    Kit::SymbolBadge *badge_;
    QLabel *title_, *dns_, *android_;
    Kit::Button *enable_, *disable_;
    TvNote *tvNote_;
};

// The quiz screensaver and the flip clock side by side.
class ScreensaverPage : public Page {
public:
    explicit ScreensaverPage(HelperModel *model, QWidget *parent = nullptr);

protected:
    void refresh(Field field) override;

private:
    QLabel *active_, *quizStatus_, *clockStatus_;
    Kit::Button *enable_, *disable_, *installClock_, *clockButton_, *clockDream_;
    BrevantNote *quizNote_;
    TvNote *clockTvNote_;
};

// Music on the TV.
class MusicPage : public Page {
public:
    explicit MusicPage(HelperModel *model, QWidget *parent = nullptr);

protected:
    void refresh(Field field) override;

private:
    QLabel *title_;
    QWidget *trackBox_;
    Kit::BusyLine *busyLine_;
    QVBoxLayout *tracks_;
    Kit::Button *choose_, *play_, *stop_, *clear_;
    BrevantNote *note_;
};
