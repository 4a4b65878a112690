#include "AppWindow.h"

#include <QScreen>

#include "Confirmation.h"
#include "MusicChooser.h"
#include "pages/AgentPage.h"
#include "pages/FeaturePages.h"
#include "pages/GuidePage.h"
#include "pages/StorePage.h"
#include "pages/StudyPage.h"
#include "sheets/Sheets.h"
#include "core/AppPreferences.h"
#include "models/HelperModel.h"

namespace {

QWidget *makePage(Tab tab, HelperModel *model)
{
    switch (tab) {
    case Tab::agent: return new AgentPage(model);
    case Tab::store: return new StorePage(model);
    case Tab::study: return new StudyPage(model);
    case Tab::ads: return new AdsPage(model);
    case Tab::screensaver: return new ScreensaverPage(model);
    case Tab::music: return new MusicPage(model);
    }
    return new QWidget;
}

}

AppWindow::AppWindow(HelperModel *model, Pages pages, QWidget *parent)
    : ContentView(model, parent), model_(model)
{
    setMinimumSize(960, 720);
    resize(1000, 780);
    model->tv().setMusicChooser([this] { return MusicChooser::choose(this); });
    model->board().setAsker([this](Question question) { return Confirmation::ask(this, std::move(question)); });
    // Built on demand: only what the first frame shows (the guide over the
    // pages, at a first start); the rest once shown.
    if (pages == Pages::all) {
        for (const Tabs::Entry &page : Tabs::all())
            buildPage(page.tab);
    } else if (!model->state().guideShown) {
        buildPage(model->state().tab);
    }
    if (model->state().guideShown)
        guideNeeded();
    setSheetFactories([model](QWidget *parent) -> QDialog * { return new RechargeView(model, parent); },
                      [model](QWidget *parent) -> QDialog * { return new UpdateView(model, *model->state().update, parent); });
}

void AppWindow::buildPage(Tab tab)
{
    if (built_.contains(tab))
        return;
    built_.insert(tab);
    QWidget *page = makePage(tab, model_);
    page->setObjectName(QStringLiteral("page-") + Tabs::rawValue(tab));
    setPage(tab, page);
}

void AppWindow::closeEvent(QCloseEvent *event)
{
    AppPreferences::setValue(AppPreferences::windowGeometryKey, QString::fromLatin1(saveGeometry().toBase64()));
    ContentView::closeEvent(event);
}

void AppWindow::pageNeeded(Tab tab)
{
    buildPage(tab);
}

void AppWindow::guideNeeded()
{
    if (std::exchange(guideBuilt_, true))
        return;
    auto *guide = new GuidePage(model_);
    guide->setObjectName(QStringLiteral("page-guide"));
    setGuidePage(guide);
}

void AppWindow::showCentered()
{
    const auto stored = AppPreferences::value(AppPreferences::windowGeometryKey);
    if (!stored || !restoreGeometry(QByteArray::fromBase64(stored->toLatin1()))) {
        if (const QScreen *screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
    show();
    bringToFront();
}

void AppWindow::bringToFront()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
}
