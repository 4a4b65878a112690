#include "AppWindow.h"

#include <QCloseEvent>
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

bool ordersRunning(const ModelState &s) { return !s.tvOrderDoing.isEmpty() || s.tvOrdersWaiting > 0; }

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
    // The parent chose to wait for the TV: the window closes once its orders end.
    QObject::connect(&model->board(), &StateBoard::changed, this, [this](Field field) {
        if (closeWhenDone_ && (field == Field::tvOrderDoing || field == Field::tvOrdersWaiting) && !ordersRunning(model_->state())) {
            closeWhenDone_ = false;
            close();
        }
    });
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
    if (!closingAnyway_ && ordersRunning(model_->state())) {
        event->ignore();
        if (!asking_)
            askBeforeClosing();
        return;
    }
    AppPreferences::setValue(AppPreferences::windowGeometryKey, QString::fromLatin1(saveGeometry().toBase64()));
    ContentView::closeEvent(event);
}

QCoro::Task<> AppWindow::askBeforeClosing()
{
    asking_ = true;
    const QPointer<AppWindow> self(this);
    const ModelState &s = model_->state();
    const Question question{QStringLiteral("电视上的事还没做完"),
                            (s.tvOrderDoing.isEmpty() ? QStringLiteral("还有操作在排队。") : s.tvOrderDoing + QStringLiteral("\n"))
                                + QStringLiteral("现在退出，电视可能只做了一半：下次打开 App，会看电视上做到了哪一步，再让你接着做完。"),
                            {QStringLiteral("现在退出"), QStringLiteral("做完再退出")},
                            1};
    const int answer = co_await Confirmation::ask(this, question);
    if (!self)
        co_return;
    asking_ = false;
    if (answer == 0) {
        closingAnyway_ = true;
        close();
    } else if (answer == 1) {
        closeWhenDone_ = true;
        model_->board().log(LogKind::info, QStringLiteral("电视上的事做完后自动退出"));
    }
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
