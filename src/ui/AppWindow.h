#pragma once
#include <QSet>
#include "ContentView.h"

// The window as the app shows it: ContentView with its pages, sheets and file
// chooser wired to the model, at its standard size.
class AppWindow : public ContentView {
public:
    // All pages at once, or (the app's start) the visible one first and the
    // others just after the first frame, or when their tab is chosen.
    enum class Pages { all, visibleFirst };
    explicit AppWindow(HelperModel *model, Pages pages = Pages::all, QWidget *parent = nullptr);
    // Where the parent left it last time; the first time centred at the standard size.
    void showCentered();
    void bringToFront();

protected:
    void pageNeeded(Tab tab) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildPage(Tab tab);
    void buildNextPageLater();

    HelperModel *model_;
    QSet<Tab> built_;
};
