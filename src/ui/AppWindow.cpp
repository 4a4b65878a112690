#include "AppWindow.h"

#include <QScreen>

#include "MusicChooser.h"
#include "app/HelperModel.h"

AppWindow::AppWindow(HelperModel *model, QWidget *parent)
    : ContentView(model, parent)
{
    setMinimumSize(960, 720);
    resize(1000, 780);
    model->setMusicChooser([this] { return MusicChooser::choose(this); });
}

void AppWindow::showCentered()
{
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    bringToFront();
}

void AppWindow::bringToFront()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
}
