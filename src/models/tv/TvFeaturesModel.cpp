#include "TvFeaturesModel.h"

#include <vector>

#include <QFile>
#include <QFileInfo>

#include "features/AdBlock.h"
#include "features/HomeScreen.h"
#include "features/MusicFiles.h"
#include "features/TvMusic.h"
#include "features/TvOriginals.h"
#include "models/board/StateBoard.h"
#include "models/link/TvLinkModel.h"
#include "models/tv/OrderJournal.h"
#include "tvlink/TvContract.h"
#include "tvlink/TvReadings.h"

using S = TvFields;

namespace {

const QString kConnectFirst = QStringLiteral("先连接电视");

// What the app keeps of this TV's own settings, to put back (read from the
// preferences, not the TV).
TvReadBack keptOf(const QString &serial)
{
    const QStringList labels = TvOriginals::labelsOf(TvOriginals::kept(serial));
    return [labels](StateBoard &b) { b.set(&S::keptSettings, labels); };
}

// A reading made once per TV is marked read once this TV answered it.
QCoro::Task<> applyWhenRead(TvContext ctx, QCoro::Task<TvDone> reading, QPointer<TvFeaturesModel> model, qsizetype once)
{
    const TvDone done = co_await std::move(reading);
    ctx.apply(done.readBack);
    if (model && once >= 0 && done.outcome.ok && ctx.stillChosen(ctx.tv))
        model->markReadOnce(once, ctx.tv.serial());
}

}

void TvContext::apply(const QList<TvReadBack> &readBack) const
{
    if (!board || !stillChosen(tv))
        return;
    for (const TvReadBack &show : readBack)
        show(*board);
}

Outcome TvContext::show(const TvDone &done) const
{
    apply(done.readBack);
    return board ? board->present(done.outcome) : done.outcome;
}

QCoro::Task<int> TvContext::ask(Question question) const
{
    if (!board)
        co_return question.cancel();
    co_return co_await board->ask(std::move(question));
}

TvFeaturesModel::TvFeaturesModel(StateBoard &board, TvLinkModel &link, QObject *parent)
    : QObject(parent), board_(board), link_(link)
{
    QObject::connect(&orders_, &TvOrderQueue::changed, this, &TvFeaturesModel::showOrders);
    // Orders the last run of the app left running or half-done: judged once their TV answers.
    for (const OrderJournal::Entry &left : OrderJournal::load()) {
        TvFields before;
        before.dnsMode = left.dnsMode;
        before.dnsSpecifier = left.dnsSpecifier;
        halfDone_.insert(left.serial, HalfDone{left.action, before});
    }
}

void TvFeaturesModel::writeJournal() const
{
    QHash<QString, HalfDone> all = halfDone_;
    for (auto it = judgedRunning_.cbegin(); it != judgedRunning_.cend(); ++it)
        all.insert(it.key(), it.value());
    QList<OrderJournal::Entry> entries;
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        entries.append(OrderJournal::Entry{it.key(), it->action, it->before.dnsMode, it->before.dnsSpecifier});
    OrderJournal::store(entries);
}

TvContext TvFeaturesModel::contextFor(TvSession tv)
{
    const QPointer<TvLinkModel> link(&link_);
    return TvContext{std::move(tv), &board_, [link](const TvSession &t) { return link && link->stillChosen(t); }};
}

// The busy line names the order running on the chosen TV (else any running)
// and how many wait.
void TvFeaturesModel::showOrders()
{
    const QList<TvOrderQueue::Order> running = orders_.runningAll();
    QString doing;
    std::optional<QString> serial;
    for (const TvOrderQueue::Order &order : running)
        if (doing.isEmpty() || board_.state().deviceSerial == order.serial) {
            doing = order.doing;
            serial = order.serial;
        }
    board_.set(&S::tvOrderDoing, doing);
    board_.set(&S::tvOrderSerial, serial);
    board_.set(&S::tvOrdersWaiting, orders_.waiting());
}

// ---- Orders ------------------------------------------------------------

namespace {

QString keyOf(const TvOrder &order)
{
    QStringList parts;
    for (const TvAction action : order.actions)
        parts.append(QString::number(int(action)));
    return parts.join(QLatin1Char('+')) + QLatin1Char(':') + order.detail;
}

QCoro::Task<Outcome> oneStep(TvSteps steps, TvAction action) { return steps.run(action); }

QCoro::Task<Outcome> installClockThen(TvSteps steps, TvAction then)
{
    if (steps.state().ticaraVersion.isAbsent()) {
        const Outcome installed = co_await steps.run(TvAction::clockInstall);
        if (!installed.ok || !steps.alive())
            co_return installed;
    }
    co_return co_await steps.run(then);
}

}

TvOrder clockOrder(TvAction then)
{
    return TvOrder{{TvAction::clockInstall, then}, TvFeatureTable::doingOf(then),
                   [then](TvSteps steps) { return installClockThen(std::move(steps), then); }};
}

QCoro::Task<Outcome> TvFeaturesModel::run(TvAction action)
{
    const TvOperation &op = TvFeatureTable::operation(action);
    if (op.ready)
        if (const std::optional<Outcome> refused = op.ready(board_.state()))
            co_return board_.present(*refused);
    const std::optional<TvSession> tv = link_.session();
    if (!tv)
        co_return op.quietWithoutTv ? Outcome::failure() : board_.present(Outcome::failure(kConnectFirst));
    co_return co_await runOn(*tv, action);
}

QCoro::Task<Outcome> TvFeaturesModel::runOn(TvSession tv, TvAction action)
{
    const TvOperation &op = TvFeatureTable::operation(action);
    TvOrder single{{action}, TvFeatureTable::doingOf(action),
                   [action](TvSteps steps) { return oneStep(std::move(steps), action); },
                   op.carries ? op.carries(board_.state()) : QString()};
    return order(std::move(tv), std::move(single));
}

QCoro::Task<Outcome> TvFeaturesModel::order(TvSession tv, TvOrder order)
{
    QStringList things;
    for (const TvAction action : order.actions)
        if (!things.contains(TvCatalog::operation(action).thing))
            things.append(TvCatalog::operation(action).thing);
    const TvOrderQueue::Order entry{tv.serial(), keyOf(order), order.doing, things};
    // Named first: GCC 12 destroys a temporary inside a co_await twice.
    TvOrderQueue::Body body = [this, tv, steps = order.steps] { return runOrder(tv, steps); };
    co_return co_await orders_.run(entry, std::move(body));
}

QCoro::Task<Outcome> TvFeaturesModel::order(TvOrder order)
{
    const std::optional<TvSession> tv = link_.session();
    if (!tv)
        co_return board_.present(Outcome::failure(kConnectFirst));
    co_return co_await this->order(*tv, std::move(order));
}

// One stop for the whole order: once cancelled, no later step starts.
QCoro::Task<Outcome> TvFeaturesModel::runOrder(TvSession tv, std::function<QCoro::Task<Outcome>(TvSteps)> steps)
{
    const auto stop = std::make_shared<OperationStop>();
    running_.push_back({tv.serial(), stop});
    const QPointer<TvFeaturesModel> self(this);
    const TvSteps handle(this, tv, stop);
    const Outcome outcome = co_await steps(handle);
    if (self)
        std::erase_if(running_, [&stop](const Running &r) { return r.stop == stop; });
    co_return outcome;
}

TvSteps::TvSteps(TvFeaturesModel *model, TvSession tv, std::shared_ptr<OperationStop> stop)
    : model_(model), tv_(std::move(tv)), stop_(std::move(stop))
{
}

QCoro::Task<Outcome> TvSteps::run(TvAction action, QList<QUrl> files) const
{
    if (!model_)
        return []() -> QCoro::Task<Outcome> { co_return Outcome::cancelledByParent(QStringLiteral("已取消")); }();
    return model_->step(tv_, stop_, action, std::move(files));
}

const ModelState &TvSteps::state() const { return model_->board_.state(); }

QCoro::Task<Outcome> TvFeaturesModel::step(TvSession tv, std::shared_ptr<OperationStop> stop, TvAction action,
                                           QList<QUrl> files)
{
    const TvOperation &op = TvFeatureTable::operation(action);
    if (stop->cancelled())
        co_return Outcome::cancelledByParent(QStringLiteral("已取消"));
    if (op.ready)
        if (const std::optional<Outcome> refused = op.ready(board_.state()))
            co_return board_.present(*refused);
    const TvFields before = board_.state();
    const int sentBefore = stop->sent();
    TvContext ctx = contextFor(TvSession(tv.serial(), std::make_shared<CancellablePort>(tv.port(), stop)));
    ctx.files = std::move(files);
    const BusyFlag busy(board_, op.busy);
    const QPointer<TvFeaturesModel> self(this);
    if (op.leftover) { // a quit from here on leaves it for the next start to judge
        judgedRunning_.insert(ctx.tv.serial(), HalfDone{action, before});
        writeJournal();
    }
    const TvDone done = co_await op.run(ctx);
    if (!self)
        co_return done.outcome;
    judgedRunning_.remove(ctx.tv.serial());
    ctx.apply({keptOf(ctx.tv.serial())}); // an operation may keep or restore the TV's own values
    // An order that never reached the TV (no package, refused first) left nothing half-done.
    rememberIfHalfDone(ctx.tv.serial(), action, before, done.outcome.ok || stop->sent() == sentBefore);
    ctx.apply(done.readBack); // before the half-done check reads the fields
    if (stop->cancelled())
        co_return co_await stoppedByParent(action);
    co_await noticeHalfDone(tv);
    if (!self)
        co_return done.outcome;
    co_return ctx.show(TvDone{done.outcome, {}});
}

// Whatever the last step of a stopped operation said, what counts is what
// the TV has now.
QCoro::Task<Outcome> TvFeaturesModel::stoppedByParent(TvAction area)
{
    const QPointer<TvFeaturesModel> self(this);
    co_await refreshAll();
    if (!self)
        co_return Outcome::cancelledByParent(QStringLiteral("已取消"));
    const QString now = QStringLiteral("已取消。") + TvFeatureTable::operation(area).now(board_.state());
    board_.log(LogKind::info, now);
    board_.notify(now, false);
    co_return Outcome::cancelledByParent(now);
}

void TvFeaturesModel::cancel()
{
    // The order the busy line names; another TV's orders run on.
    const std::optional<QString> named = board_.state().tvOrderSerial;
    if (!named)
        return;
    for (const Running &order : running_)
        if (order.serial == *named)
            order.stop->cancel();
    std::erase_if(running_, [&named](const Running &r) { return r.serial == *named; });
}

// ---- Reading the TV ----------------------------------------------------

QCoro::Task<> TvFeaturesModel::refreshAll()
{
    const std::optional<TvSession> tv = link_.session();
    if (!tv)
        co_return;
    const TvOrderQueue::Order entry{tv->serial(), QStringLiteral("refresh"), QString()};
    TvOrderQueue::Body body = [this, tv = *tv] { return readEverything(tv); };
    co_await reads_.run(entry, std::move(body));
}

QCoro::Task<Outcome> TvFeaturesModel::readEverything(TvSession tv)
{
    // Every reading at once, each with its own reads in order, and each
    // applied as it arrives: the round trips to the TV overlap.
    const TvContext ctx = contextFor(tv);
    const QPointer<TvFeaturesModel> self(this);
    const QList<TvFeatureTable::TvRefresh> &refreshes = TvFeatureTable::refreshes();
    std::vector<QCoro::Task<>> readings;
    for (qsizetype i = 0; i < refreshes.size(); ++i)
        if (!refreshes[i].oncePerTv || readOnce_.value(i) != tv.serial())
            readings.push_back(applyWhenRead(ctx, refreshes[i].read(tv), self, refreshes[i].oncePerTv ? i : -1));
    ctx.apply({keptOf(tv.serial())});
    for (QCoro::Task<> &reading : readings)
        co_await std::move(reading);
    if (self)
        co_await noticeHalfDone(tv);
    co_return Outcome::success();
}

// ---- Orders a drop or a stop left half-done ----------------------------

void TvFeaturesModel::rememberIfHalfDone(const QString &serial, TvAction action, const TvFields &before, bool whole)
{
    if (!TvFeatureTable::operation(action).leftover)
        return;
    if (whole)
        halfDone_.remove(serial);
    else
        halfDone_.insert(serial, HalfDone{action, before});
    writeJournal();
}

QCoro::Task<> TvFeaturesModel::noticeHalfDone(TvSession tv)
{
    const auto left = halfDone_.constFind(tv.serial());
    if (left == halfDone_.cend()) {
        if (link_.stillChosen(tv))
            board_.set(&S::unfinishedOrder, QString());
        co_return;
    }
    // Judged only from what the TV answers now: while it cannot be asked,
    // the order stays remembered and what the window says stays as it was.
    const HalfDone order = *left;
    const QPointer<TvFeaturesModel> self(this);
    const TvLeftover judged = co_await TvFeatureTable::operation(order.action).leftover(tv, order.before);
    if (!self || !link_.stillChosen(tv) || !judged.known)
        co_return;
    const auto still = halfDone_.constFind(tv.serial());
    if (still == halfDone_.cend() || still->action != order.action)
        co_return; // another order ended meanwhile and has the last word
    contextFor(tv).apply(judged.readBack);
    if (!judged.told.isEmpty())
        board_.alert(judged.told);
    if (judged.undone.isEmpty()) {
        halfDone_.remove(tv.serial());
        writeJournal();
    }
    board_.set(&S::unfinishedOrder, judged.undone);
}

QCoro::Task<> TvFeaturesModel::tvStillThere()
{
    const std::optional<TvSession> tv = link_.session();
    if (!tv || !halfDone_.contains(tv->serial()) || !board_.state().unfinishedOrder.isEmpty())
        co_return; // nothing left, or said already
    if (orders_.busy(tv->serial()))
        co_return; // the order running there judges it when it ends
    co_await noticeHalfDone(*tv);
}

QCoro::Task<Outcome> TvFeaturesModel::finishUnfinished()
{
    const std::optional<TvSession> tv = link_.session();
    if (!tv)
        co_return board_.present(Outcome::failure(kConnectFirst));
    const auto left = halfDone_.constFind(tv->serial());
    if (left == halfDone_.cend())
        co_return Outcome::success();
    const std::optional<TvAction> finish = TvFeatureTable::operation(left->action).finish;
    if (!finish)
        co_return Outcome::success();
    co_return co_await runOn(*tv, *finish);
}

void TvFeaturesModel::markReadOnce(qsizetype reading, const QString &serial) { readOnce_.insert(reading, serial); }

void TvFeaturesModel::forgetTv()
{
    // Nothing read from that TV stays on show.
    const TvFields unread;
#define QRL_FORGET_FIELD(Type, name, initial) board_.set(&S::name, unread.name);
    QRL_TV_READ_FIELDS(QRL_FORGET_FIELD)
#undef QRL_FORGET_FIELD
    readOnce_.clear();
}

// ---- Music from the computer -------------------------------------------

QCoro::Task<Outcome> TvFeaturesModel::chooseAndPushMusic()
{
    if (!link_.session())
        co_return board_.present(Outcome::failure(kConnectFirst));
    if (!musicChooser_)
        co_return Outcome::failure();
    const QPointer<TvFeaturesModel> self(this);
    const std::optional<QList<QUrl>> chosen = co_await musicChooser_();
    if (!self || !chosen)
        co_return Outcome::failure(); // the parent cancelled
    co_return co_await pushMusic(*chosen);
}

// Only files whose content is music the TV plays go to the TV.
QList<QUrl> TvFeaturesModel::musicAmong(const QList<QUrl> &urls)
{
    QList<QUrl> music;
    for (const QUrl &url : urls) {
        QFile file(url.toLocalFile());
        const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(MusicFiles::headBytes) : QByteArray();
        if (MusicFiles::kindOf(head))
            music.append(url);
        else
            board_.log(LogKind::warn, QStringLiteral("不是电视能放的音乐，没有推送：") + QFileInfo(url.toLocalFile()).fileName());
    }
    return music;
}

QCoro::Task<Outcome> TvFeaturesModel::pushMusic(QList<QUrl> urls)
{
    const std::optional<TvSession> tv = link_.session();
    if (!tv)
        co_return board_.present(Outcome::failure(kConnectFirst));
    if (!urls.isEmpty()) {
        urls = musicAmong(urls);
        if (urls.isEmpty())
            co_return board_.present(Outcome::failure(QStringLiteral("选的文件里没有电视能放的音乐（mp3、flac、ogg、wav、m4a、aac），"
                                                                     "什么都没有推送。")));
    }
    // The same files to the same TV are one order; other files another.
    QStringList files;
    for (const QUrl &url : std::as_const(urls))
        files.append(url.toString());
    TvOrder push{{TvAction::musicPush}, TvFeatureTable::doingOf(TvAction::musicPush),
                 [urls](TvSteps steps) { return steps.run(TvAction::musicPush, urls); }, files.join(QLatin1Char('\n'))};
    co_return co_await order(*tv, std::move(push));
}
