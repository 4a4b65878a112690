#include "HelperModel.h"

#include <QCoroSignal>
#include <utility>

#include "core/AppPreferences.h"
#include "links/LinkOrders.h"
#include "links/LinkWaits.h"

HelperModel::HelperModel(QObject *parent, Startup startup)
    : QObject(parent), board_(std::make_unique<StateBoard>()), link_(std::make_unique<TvLinkModel>(*board_)),
      tv_(std::make_unique<TvFeaturesModel>(*board_, *link_)), ai_(std::make_unique<AiModel>(*board_)),
      agent_(std::make_unique<AgentModel>(*board_, *link_, *tv_, *ai_)), update_(std::make_unique<UpdateModel>(*board_)),
      linkWaits_(std::make_unique<LinkWaits>(*board_))
{
    TvFeaturesModel *tv = tv_.get();
    link_->setOnNewTv([tv] { return tv->refreshAll(); });
    link_->setOnDisconnected([tv] { tv->forgetTv(); });
    link_->setOnStillThere([tv] { return tv->tvStillThere(); });
    // A link that waited for its TV runs once that TV is back.
    QObject::connect(board_.get(), &StateBoard::changed, this, [this](Field field) {
        if (field != Field::deviceSerial || !board_->state().deviceSerial || linkWaits_->isEmpty())
            return;
        for (const QUrl &url : linkWaits_->takeFor(*board_->state().deviceSerial))
            handleDeepLink(url);
    });

    board_->log(LogKind::info, QStringLiteral("Brevant助手已启动"));
    if (const QString setAside = AppPreferences::takeStartWarning(); !setAside.isEmpty())
        board_->log(LogKind::warn, setAside);
    if (const auto tab = Tabs::fromRaw(qEnvironmentVariable("BR_TAB")))
        board_->set(&ModelState::tab, *tab);
    // While no TV was ever connected the window opens on how to connect one.
    else if (!AppPreferences::value(AppPreferences::lastConnectedKey))
        board_->set(&ModelState::guideShown, true);

    if (startup == Startup::queued) // once construction has returned
        QMetaObject::invokeMethod(this, [this] { start(); }, Qt::QueuedConnection);
}

HelperModel::~HelperModel() = default;

void HelperModel::start()
{
    if (std::exchange(startupBegun_, true))
        return;
    runStartup();
}

// A link that arrives as the app starts acts on the TV the start-up is
// still reconnecting to: it waits for that first look, and starts it if the
// window has not yet.
QCoro::Task<> HelperModel::startupLookedForTheTv()
{
    start();
    if (!link_->lookedFor())
        co_await qCoro(link_.get(), &TvLinkModel::lookedForTheTv);
}

QCoro::Task<> HelperModel::runStartup()
{
    // The stored key is read beside the first look for the TV; the balance needs it.
    const QPointer<HelperModel> self(this);
    QCoro::Task<> key = ai_->loadStoredKey();
    // A TV found here was read as it was chosen.
    co_await link_->firstLook();
    co_await std::move(key);
    if (self)
        co_await ai_->refreshBalance();
    const QString agentMessage = qEnvironmentVariable("BR_AGENT_MSG");
    if (self && !agentMessage.isEmpty())
        co_await agent_->send(agentMessage);
    if (self)
        co_await update_->check(false);
    if (!self)
        co_return;
    startupFinished_ = true;
    emit startupDone();
}

QCoro::Task<> HelperModel::handleDeepLink(QUrl url)
{
    return LinkOrders::handle(
        LinkOrders::Models{*board_, *link_, *tv_, *linkWaits_, [this] { return startupLookedForTheTv(); }}, std::move(url));
}
