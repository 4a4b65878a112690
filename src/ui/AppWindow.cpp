#include "AppWindow.h"

#include <QScreen>

#include "MusicChooser.h"
#include "pages/AgentPage.h"
#include "pages/FeaturePages.h"
#include "pages/StorePage.h"
#include "pages/StudyPage.h"
#include "sheets/Sheets.h"
#include "app/HelperModel.h"

AppWindow::AppWindow(HelperModel *model, QWidget *parent)
    : ContentView(model, parent)
{
    setMinimumSize(960, 720);
    resize(1000, 780);
    model->setMusicChooser([this] { return MusicChooser::choose(this); });
    const QList<QPair<Tab, QWidget *>> pages{
        {Tab::agent, new AgentPage(model)},         {Tab::store, new StorePage(model)},
        {Tab::study, new StudyPage(model)},         {Tab::ads, new AdsPage(model)},
        {Tab::screensaver, new ScreensaverPage(model)}, {Tab::music, new MusicPage(model)},
    };
    for (const auto &[tab, page] : pages) {
        page->setObjectName(QStringLiteral("page-") + Tabs::rawValue(tab));
        setPage(tab, page);
    }
    setSheetFactories([model](QWidget *parent) -> QDialog * { return new RechargeView(model, parent); },
                      [model](QWidget *parent) -> QDialog * { return new UpdateView(model, *model->state().update, parent); });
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
