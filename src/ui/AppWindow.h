#pragma once
#include <QCoroTask>
#include <QSet>
#include "ContentView.h"

// The window as the app shows it: ContentView with its pages, sheets and file
// chooser wired to the model, at its standard size.
class AppWindow : public ContentView {
public:
    // All pages at once, or (the app's start) each page when its tab is first
    // shown: the first frame waits only for the page it shows, and pages the
    // parent never opens cost nothing.
    enum class Pages { all, whenShown };
    explicit AppWindow(HelperModel *model, Pages pages = Pages::all, QWidget *parent = nullptr);
    // Where the parent left it last time; the first time centred at the standard size.
    void showCentered();
    void bringToFront();

protected:
    void pageNeeded(Tab tab) override;
    void guideNeeded() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildPage(Tab tab);
    // Closing while an order runs on the TV: the parent chooses to wait for it
    // or to quit anyway (the next start then judges what the TV was left with).
    QCoro::Task<> askBeforeClosing();

    HelperModel *model_;
    QSet<Tab> built_;
    bool guideBuilt_ = false;
    bool asking_ = false;       // the question is up
    bool closeWhenDone_ = false; // the parent chose to wait: the window closes once the orders end
    bool closingAnyway_ = false;
};
