#pragma once
#include "ContentView.h"

// The window as the app shows it: ContentView with its pages, sheets and file
// chooser wired to the model, at its standard size.
class AppWindow : public ContentView {
public:
    explicit AppWindow(HelperModel *model, QWidget *parent = nullptr);
    void showCentered();
    void bringToFront();
};
