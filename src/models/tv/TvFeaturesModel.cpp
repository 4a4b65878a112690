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
#include "models/tv/TvNow.h"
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

QCoro::Task<> applyWhenRead(TvContext ctx, QCoro::Task<TvDone> reading)
{
    ctx.apply((co_await std::move(reading)).readBack);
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
}

TvContext TvFeaturesModel::contextFor(TvSession tv)
{
    const QPointer<TvLinkModel> link(&link_);
    return TvContext{std::move(tv), &board_, [link](const TvSession &t) { return link && link->stillChosen(t); }};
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
    if (op.ready)
        if (const std::optional<Outcome> refused = op.ready(board_.state()))
            co_return board_.present(*refused);
    const TvFields before = board_.state();
    const std::shared_ptr<OperationStop> stop = started();
    const TvContext ctx = contextFor(TvSession(tv.serial(), std::make_shared<CancellablePort>(tv.port(), stop)));
    const BusyFlag busy(board_, op.busy);
    const QPointer<TvFeaturesModel> self(this);
    const TvDone done = co_await op.run(ctx);
    if (!self)
        co_return done.outcome;
    std::erase(running_, stop);
    ctx.apply({keptOf(ctx.tv.serial())}); // an operation may keep or restore the TV's own values
    // An order that never reached the TV (no package, refused first) left nothing half-done.
    rememberIfHalfDone(ctx.tv.serial(), action, before, done.outcome.ok || stop->sent() == 0);
    if (!stop->cancelled()) {
        ctx.apply(done.readBack); // before the half-done check reads the fields
        co_await noticeHalfDone(ctx.tv);
        if (!self)
            co_return done.outcome;
        co_return ctx.show(TvDone{done.outcome, {}});
    }
    ctx.apply(done.readBack);
    co_return co_await stoppedByParent(action);
}

// Whatever the last step of a stopped operation said, what counts is what
// the TV has now.
QCoro::Task<Outcome> TvFeaturesModel::stoppedByParent(TvAction area)
{
    const QPointer<TvFeaturesModel> self(this);
    co_await refreshAll();
    if (!self)
        co_return Outcome::cancelledByParent(QStringLiteral("已取消"));
    const QString now = QStringLiteral("已取消。") + TvNow::after(area, board_.state());
    board_.log(LogKind::info, now);
    board_.notify(now, false);
    co_return Outcome::cancelledByParent(now);
}

std::shared_ptr<OperationStop> TvFeaturesModel::started()
{
    running_.push_back(std::make_shared<OperationStop>());
    return running_.back();
}

// ---- Reading the TV ----------------------------------------------------

QCoro::Task<> TvFeaturesModel::refreshAll()
{
    const std::optional<TvSession> tv = link_.session();
    if (!tv)
        co_return;
    // Every reading at once, each with its own reads in order, and each
    // applied as it arrives: the round trips to the TV overlap.
    const TvContext ctx = contextFor(*tv);
    std::vector<QCoro::Task<>> readings;
    for (const TvFeatureTable::TvRefresh &read : TvFeatureTable::refreshes())
        readings.push_back(applyWhenRead(ctx, read(*tv)));
    ctx.apply({keptOf(tv->serial())});
    const QPointer<TvFeaturesModel> self(this);
    co_await readAndroidReleaseOnce(*tv);
    for (QCoro::Task<> &reading : readings)
        co_await std::move(reading);
    if (self)
        co_await noticeHalfDone(*tv);
}

// ---- Orders a drop or a stop left half-done ----------------------------

void TvFeaturesModel::rememberIfHalfDone(const QString &serial, TvAction action, const TvFields &before, bool ok)
{
    static const QList<TvAction> canBeHalfDone{TvAction::installAndSetUpStudy, TvAction::setUpStudy, TvAction::adBlockOn};
    if (!canBeHalfDone.contains(action))
        return;
    if (ok)
        halfDone_.remove(serial);
    else
        halfDone_.insert(serial, HalfDone{action, before});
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
    // the order stays remembered.
    const HalfDone order = *left;
    const QPointer<TvFeaturesModel> self(this);
    bool read = false;
    if (order.action == TvAction::adBlockOn) {
        const Result<AdBlock::State> dns = co_await AdBlock::read(tv);
        if (!self || !link_.stillChosen(tv))
            co_return;
        if ((read = dns.value.has_value())) {
            board_.set(&S::dnsMode, dns.value->mode);
            board_.set(&S::dnsSpecifier, dns.value->host);
        }
    } else {
        const Result<std::optional<QString>> version = co_await readPackageVersion(tv, QLatin1String(Tv::Brevant::package));
        std::optional<bool> home;
        if (version.value && *version.value)
            home = co_await HomeScreen::isHome(tv, QLatin1String(Tv::Brevant::package));
        if (!self || !link_.stillChosen(tv))
            co_return;
        if (version.value && !*version.value) {
            read = true; // Brevant is gone: nothing left to finish
            board_.set(&S::installedVersion, AppOnTv::absent());
        } else if ((read = version.value && home.has_value())) {
            board_.set(&S::installedVersion, AppOnTv::present(**version.value));
            board_.set(&S::homeTaken, home);
        }
    }
    if (!read)
        co_return; // what the window says stays as it was
    const std::optional<QString> text = TvNow::halfDone(order.action, order.before, board_.state());
    if (!text)
        halfDone_.remove(tv.serial());
    board_.set(&S::unfinishedOrder, text.value_or(QString()));
}

QCoro::Task<Outcome> TvFeaturesModel::finishUnfinished()
{
    const std::optional<TvSession> tv = link_.session();
    if (!tv)
        co_return board_.present(Outcome::failure(kConnectFirst));
    const auto left = halfDone_.constFind(tv->serial());
    if (left == halfDone_.cend())
        co_return Outcome::success();
    const TvAction finish = left->action == TvAction::adBlockOn ? TvAction::adBlockOn : TvAction::setUpStudy;
    co_return co_await runOn(*tv, finish);
}

// The Android version does not change while the TV stays connected: it is
// read once per TV.
QCoro::Task<> TvFeaturesModel::readAndroidReleaseOnce(TvSession tv)
{
    if (androidReleaseOf_ == tv.serial())
        co_return;
    const QPointer<TvFeaturesModel> self(this);
    const CmdResult release = co_await tv.shell(QStringLiteral("getprop ") + QLatin1String(Tv::releaseProperty));
    if (!self)
        co_return;
    if (TvReadings::readVerdict(release).ok && link_.stillChosen(tv)) {
        board_.set(&S::androidRelease, TvReadings::androidRelease(release.out));
        androidReleaseOf_ = tv.serial();
    }
}

void TvFeaturesModel::forgetTv()
{
    // Nothing read from that TV stays on show.
    const TvFields unread;
    board_.set(&S::unfinishedOrder, unread.unfinishedOrder);
    board_.set(&S::installedVersion, unread.installedVersion);
    board_.set(&S::keptSettings, unread.keptSettings);
    board_.set(&S::homeTaken, unread.homeTaken);
    board_.set(&S::dnsMode, unread.dnsMode);
    board_.set(&S::dnsSpecifier, unread.dnsSpecifier);
    board_.set(&S::screensaverOn, unread.screensaverOn);
    board_.set(&S::screensaverComponents, unread.screensaverComponents);
    board_.set(&S::ticaraVersion, unread.ticaraVersion);
    board_.set(&S::clockOverlayRunning, unread.clockOverlayRunning);
    board_.set(&S::musicTracks, unread.musicTracks);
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
    const std::shared_ptr<OperationStop> stop = started();
    const TvSession guarded(tv->serial(), std::make_shared<CancellablePort>(tv->port(), stop));
    const TvContext ctx = contextFor(guarded);
    const BusyFlag busy(board_, &S::musicBusy);
    const QPointer<TvFeaturesModel> self(this);
    const Result<QStringList> pushed = co_await TvMusic::push(guarded, urls);
    if (!self)
        co_return pushed.outcome;
    if (pushed.value)
        ctx.apply({[tracks = *pushed.value](StateBoard &b) { b.set(&S::musicTracks, tracks); }});
    if (stop->cancelled())
        co_return co_await stoppedByParent(TvAction::musicPlay);
    if (!pushed.outcome.ok) {
        std::erase(running_, stop);
        co_return pushed.outcome; // each file's failure is in the run log
    }
    // The songs are said to play only once the player has started.
    const Outcome playing = co_await TvMusic::play(guarded);
    if (!self)
        co_return playing;
    std::erase(running_, stop);
    if (stop->cancelled())
        co_return co_await stoppedByParent(TvAction::musicPlay);
    if (playing.ok)
        board_.present(Outcome::success(pushed.outcome.message + QStringLiteral("，正在电视上播放")));
    co_return board_.present(playing);
}

void TvFeaturesModel::cancel()
{
    for (const std::shared_ptr<OperationStop> &stop : std::exchange(running_, {}))
        stop->cancel();
}
