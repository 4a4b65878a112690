#include "TvFeatureTable.h"

#include <QHash>

#include "core/RuntimeConfig.h"
#include "features/AdBlock.h"
#include "features/FlipClock.h"
#include "features/QuizScreensaver.h"
#include "features/StudyApp.h"
#include "features/TvMusic.h"
#include "features/TvOriginals.h"
#include "models/board/StateBoard.h"
#include "models/tv/TvNow.h"
#include "quiz/ConfigPush.h"
#include "tvlink/AdbAccess.h"
#include "tvlink/TvContract.h"

using S = TvFields;

namespace TvFeatureTable {

namespace {

// ---- What each reading shows -------------------------------------------

void showVersion(StateBoard &b, const AppOnTv &version) { b.set(&S::installedVersion, version); }
void showHome(StateBoard &b, const bool &taken) { b.set(&S::homeTaken, std::optional<bool>(taken)); }
void showAdBlock(StateBoard &b, const AdBlock::State &read)
{
    b.set(&S::dnsMode, read.mode);
    b.set(&S::dnsSpecifier, read.host);
    b.set(&S::androidSdk, read.sdk);
}
void showScreensaver(StateBoard &b, const QuizScreensaver::State &read)
{
    b.set(&S::screensaverOn, read.on);
    b.set(&S::screensaverComponents, read.components);
}
void showClock(StateBoard &b, const FlipClock::State &read)
{
    b.set(&S::ticaraVersion, read.version);
    b.set(&S::clockOverlayRunning, read.overlayRunning);
}
void showTracks(StateBoard &b, const QStringList &tracks) { b.set(&S::musicTracks, tracks); }

template <typename T>
QList<TvReadBack> shown(const std::optional<T> &value, void (*show)(StateBoard &, const T &))
{
    if (!value)
        return {};
    return {[v = *value, show](StateBoard &b) { show(b, v); }};
}

template <typename T>
TvDone done(const Result<T> &result, void (*show)(StateBoard &, const T &))
{
    return TvDone{result.outcome, shown(result.value, show)};
}

TvDone done(const Outcome &outcome) { return TvDone{outcome, {}}; }

// A feature's step, once it ended, as the table's kind of answer.
template <typename T>
QCoro::Task<TvDone> wrap(QCoro::Task<Result<T>> step, void (*show)(StateBoard &, const T &))
{
    co_return done(co_await std::move(step), show);
}

QCoro::Task<TvDone> withoutReadBack(QCoro::Task<Outcome> step)
{
    co_return done(co_await std::move(step));
}

TvReadBack overlayRunning(bool running)
{
    return [running](StateBoard &b) { b.set(&S::clockOverlayRunning, running); };
}

// ---- Brevant -----------------------------------------------------------

std::optional<QString> brevantApk() { return AdbAccess::resourceFile(QLatin1String(Tv::Brevant::apkFile)); }

// A copy signed by someone else blocks the install; removing it first is
// the only way, and it loses that copy's data, so the parent decides.
QCoro::Task<TvDone> reinstallOverConflict(TvContext ctx)
{
    const Question question{QStringLiteral("电视上有别的签名的 Brevant"),
                            QStringLiteral("电视上装的是别的签名的旧版本，和这个安装包冲突，不能直接覆盖。\n"
                                           "先卸载旧版再安装吗？旧版里的做题记录和设置会一起删掉。"),
                            {QStringLiteral("卸载旧版再装"), QStringLiteral("取消")},
                            1};
    if (co_await ctx.ask(question) != 0)
        co_return done(Outcome::cancelledByParent(QStringLiteral("电视上有别的签名的旧版本，你选择了不卸载，没有安装")));
    const Result<AppOnTv> removed = co_await StudyApp::uninstall(ctx.tv);
    if (!removed.outcome.ok)
        co_return done(removed, showVersion);
    const Result<AppOnTv> installed = co_await StudyApp::install(ctx.tv, brevantApk());
    TvDone result = done(installed, showVersion);
    if (!installed.value)
        result.readBack = shown(removed.value, showVersion);
    co_return result;
}

QCoro::Task<TvDone> installStudy(TvContext ctx)
{
    const Result<AppOnTv> installed = co_await StudyApp::install(ctx.tv, brevantApk());
    if (installed.outcome.why == Outcome::Why::signatureConflict) {
        ctx.apply(shown(installed.value, showVersion));
        co_return co_await reinstallOverConflict(ctx);
    }
    co_return done(installed, showVersion);
}

QCoro::Task<TvDone> setUpStudy(TvContext ctx)
{
    co_return done(co_await StudyApp::applySetup(ctx.tv), showHome);
}

QCoro::Task<TvDone> installAndSetUpStudy(TvContext ctx)
{
    ctx.board->set(&ModelState::errorText, std::nullopt);
    const TvDone installed = co_await installStudy(ctx);
    if (!installed.outcome.ok)
        co_return installed;
    ctx.show(installed);
    co_return co_await setUpStudy(ctx);
}

// Everything kept for this TV written back and read back, whether or not
// Brevant is still there; what did not come back stays kept.
QCoro::Task<TvDone> restoreOriginals(TvContext ctx)
{
    const Result<TvOriginals::Restored> restored = co_await TvOriginals::restore(ctx.tv);
    QCoro::Task<Result<AdBlock::State>> adBlock = AdBlock::read(ctx.tv);
    QCoro::Task<Result<QuizScreensaver::State>> screensaver = QuizScreensaver::read(ctx.tv);
    TvDone result{restored.outcome, {}};
    result.readBack += shown((co_await std::move(adBlock)).value, showAdBlock);
    result.readBack += shown((co_await std::move(screensaver)).value, showScreensaver);
    co_return result;
}

QCoro::Task<TvDone> uninstallStudy(TvContext ctx)
{
    const TvOriginals::Values kept = TvOriginals::kept(ctx.tv.serial());
    Question question{QStringLiteral("卸载 Brevant？"),
                      QStringLiteral("卸载后电视不再要求孩子先做题，做题屏保也会失效。"),
                      {QStringLiteral("卸载"), QStringLiteral("取消")},
                      0};
    if (!kept.isEmpty()) {
        question.text += QStringLiteral("\n\n这台电视被本 App 改过的设置原来的样子都记着（")
            + TvOriginals::labelsOf(kept).join(QStringLiteral("、")) + QStringLiteral("），可以一起恢复。");
        question.choices = QStringList{QStringLiteral("卸载并恢复原来的设置"), QStringLiteral("只卸载"), QStringLiteral("取消")};
        question.unattended = 1; // restoring is the parent's own choice
    }
    const int answer = co_await ctx.ask(question);
    if (answer == question.cancel())
        co_return done(Outcome::cancelledByParent(QStringLiteral("你取消了卸载，电视上什么都没动")));
    const bool restore = !kept.isEmpty() && answer == 0;

    const Result<AppOnTv> removed = co_await StudyApp::uninstall(ctx.tv);
    if (!removed.outcome.ok || !restore)
        co_return done(removed, showVersion);
    ctx.apply(shown(removed.value, showVersion));
    TvDone restored = co_await restoreOriginals(ctx);
    // Removed either way; what was not put back stays kept, to restore later.
    restored.outcome = restored.outcome.ok
        ? Outcome::success(QStringLiteral("已卸载，并") + restored.outcome.message)
        : Outcome::partlyDone(QStringLiteral("已卸载 Brevant，但") + restored.outcome.message
                              + QStringLiteral("\n电视上这些设置原来的样子还记着：连上电视后，在「Brevant」页点「恢复电视原来的设置」。"));
    co_return restored;
}

// ---- Flip clock --------------------------------------------------------

QCoro::Task<TvDone> showClockOverlay(TvContext ctx)
{
    const Outcome started = co_await FlipClock::startOverlay(ctx.tv);
    co_return TvDone{started, started.ok ? QList<TvReadBack>{overlayRunning(true)} : QList<TvReadBack>{}};
}

QCoro::Task<TvDone> hideClockOverlay(TvContext ctx)
{
    const Outcome stopped = co_await FlipClock::stopOverlay(ctx.tv);
    co_return TvDone{stopped, stopped.ok ? QList<TvReadBack>{overlayRunning(false)} : QList<TvReadBack>{}};
}

// A TV found without the clock shows so: the window then offers to install it.
QCoro::Task<TvDone> clockAsScreensaver(TvContext ctx)
{
    const Result<QuizScreensaver::State> set = co_await FlipClock::setAsScreensaver(ctx.tv);
    TvDone result = done(set, showScreensaver);
    if (set.outcome.why == Outcome::Why::appMissing)
        result.readBack.append([](StateBoard &b) {
            b.set(&S::ticaraVersion, AppOnTv::absent());
            b.set(&S::clockOverlayRunning, false);
        });
    co_return result;
}

// ---- Music -------------------------------------------------------------

QCoro::Task<TvDone> clearMusic(TvContext ctx)
{
    const qsizetype count = ctx.board->state().musicTracks.size();
    const Question question{QStringLiteral("清空电视上的音乐？"),
                            (count == 0 ? QStringLiteral("电视上放过的歌")
                                        : QStringLiteral("电视上的 ") + QString::number(count) + QStringLiteral(" 首歌"))
                                + QStringLiteral("会被删掉，电脑上的文件不受影响。"),
                            {QStringLiteral("清空"), QStringLiteral("取消")},
                            0};
    if (co_await ctx.ask(question) != 0)
        co_return done(Outcome::cancelledByParent(QStringLiteral("你取消了清空，电视上的音乐都还在")));
    co_return done(co_await TvMusic::clear(ctx.tv), showTracks);
}

// ---- Questions ---------------------------------------------------------

std::optional<Outcome> questionsReady(const ModelState &s)
{
    if (!s.generated)
        return Outcome::failure(QStringLiteral("先生成配置"));
    return std::nullopt;
}

QCoro::Task<TvDone> pushQuestions(TvContext ctx)
{
    // What was generated when the push started: a generation started
    // meanwhile clears or replaces it while this push waits on the TV.
    const std::optional<StudyConfig> config = ctx.board->state().generated;
    if (!config)
        co_return done(Outcome::failure(QStringLiteral("先生成配置")));
    co_return done(co_await ConfigPush::push(ctx.tv, *config));
}

// ---- The table ---------------------------------------------------------

template <typename T>
std::function<QCoro::Task<TvDone>(TvContext)> reading(QCoro::Task<Result<T>> (*change)(TvSession),
                                                       void (*show)(StateBoard &, const T &))
{
    return [change, show](TvContext ctx) -> QCoro::Task<TvDone> { return wrap(change(ctx.tv), show); };
}

// Brevant's own work (its setup, its player, its questions): on a TV known
// not to have Brevant nothing is sent, and the parent is told to install it.
using TvRun = std::function<QCoro::Task<TvDone>(TvContext)>;

QCoro::Task<TvDone> withBrevant(TvContext ctx, QString what, TvRun run)
{
    const Result<std::optional<QString>> brevant = co_await readPackageVersion(ctx.tv, QLatin1String(Tv::Brevant::package));
    if (!brevant.outcome.ok)
        co_return done(Outcome::failure(what + QStringLiteral("失败：") + brevant.outcome.message));
    if (!*brevant.value)
        co_return TvDone{Outcome::failure(what + QStringLiteral("失败：电视上没有装 Brevant，先装好 Brevant。")),
                         shown(std::optional<AppOnTv>(AppOnTv::absent()), showVersion)};
    co_return co_await run(ctx);
}

TvRun needsBrevant(QString what, TvRun run)
{
    return [what, run](TvContext ctx) { return withBrevant(std::move(ctx), what, run); };
}

// ---- What an order cut short left ------------------------------------

// Brevant there, and every step of its setup on the TV.
QCoro::Task<TvLeftover> setupLeft(TvSession tv, TvFields)
{
    const Result<StudyApp::Setup> read = co_await StudyApp::readSetup(tv);
    if (!read.value)
        co_return TvLeftover{};
    const StudyApp::Setup &setup = *read.value;
    TvLeftover left{true, QString(), shown(std::optional(setup.brevant), showVersion)};
    if (setup.home)
        left.readBack += shown(setup.home, showHome);
    if (!setup.brevant.isPresent())
        co_return left; // Brevant is gone: nothing left to finish
    if (const QStringList undone = StudyApp::undoneSteps(setup); !undone.isEmpty())
        left.undone = QStringLiteral("上次设置 Brevant 没做完：Brevant 已装好，还没") + undone.join(QStringLiteral("、"))
            + QStringLiteral("。");
    co_return left;
}

// A private DNS switched to a host that is neither the blocker's nor the one
// the TV had before the order.
QCoro::Task<TvLeftover> adBlockLeft(TvSession tv, TvFields before)
{
    const Result<AdBlock::State> read = co_await AdBlock::read(tv);
    if (!read.value)
        co_return TvLeftover{};
    const AdBlock::State &dns = *read.value;
    TvLeftover left{true, QString(), shown(read.value, showAdBlock)};
    const bool changed = !(before.dnsMode == dns.mode && before.dnsSpecifier == dns.host);
    if (dns.mode == QStringLiteral("hostname") && !AdBlock::isOn(dns) && changed)
        left.undone = QStringLiteral("上次开启广告拦截没做完：电视的私人 DNS 已改成指定主机，但主机不是拦截广告的那个")
            + (dns.host.isEmpty() ? QString() : QStringLiteral("（现在是 ") + dns.host + QStringLiteral("）"))
            + QStringLiteral("，电视可能上不了网。");
    co_return left;
}

QHash<TvAction, TvOperation> makeTable()
{
    QHash<TvAction, TvOperation> t;
    t[TvAction::installStudy] = {.doing = QStringLiteral("正在安装 Brevant…"), .busy = &S::installing, .run = installStudy,
                                 .now = TvNow::brevant};
    t[TvAction::setUpStudy] = {.doing = QStringLiteral("正在设置 Brevant…"),
                               .run = needsBrevant(QStringLiteral("设置 Brevant "), setUpStudy),
                               .now = TvNow::brevant,
                               .leftover = setupLeft,
                               .finish = TvAction::setUpStudy};
    t[TvAction::installAndSetUpStudy] = {.doing = QStringLiteral("正在安装并设置 Brevant…"),
                                         .busy = &S::installing,
                                         .run = installAndSetUpStudy,
                                         .now = TvNow::brevant,
                                         .leftover = setupLeft,
                                         .finish = TvAction::setUpStudy};
    t[TvAction::uninstallStudy] = {.doing = QStringLiteral("正在卸载 Brevant…"), .run = uninstallStudy, .now = TvNow::brevant};
    t[TvAction::restoreOriginals] = {.doing = QStringLiteral("正在恢复电视原来的设置…"), .run = restoreOriginals,
                                     .now = TvNow::brevant};
    t[TvAction::launchStudy] = {.doing = QStringLiteral("正在打开 Brevant…"),
                                .run = needsBrevant(QStringLiteral("打开 Brevant "),
                                                    [](TvContext ctx) { return withoutReadBack(StudyApp::launch(ctx.tv)); }),
                                .now = TvNow::brevant};
    // An old TV is refused before anything is sent.
    t[TvAction::adBlockOn] = {.doing = QStringLiteral("正在开启广告拦截…"),
                              .busy = &S::adBusy,
                              .ready = [](const ModelState &s) { return AdBlock::refusal(s.androidSdk); },
                              .run =
                                  [](TvContext ctx) {
                                      return wrap(AdBlock::enable(ctx.tv, ctx.board->state().androidSdk,
                                                                  RuntimeConfig::adBlockDnsHost()),
                                                  showAdBlock);
                                  },
                              .now = TvNow::adBlock,
                              .leftover = adBlockLeft,
                              .finish = TvAction::adBlockOn};
    t[TvAction::adBlockOff] = {.doing = QStringLiteral("正在关闭广告拦截…"), .busy = &S::adBusy,
                               .run = reading(AdBlock::disable, showAdBlock), .now = TvNow::adBlock};
    // The quiz is Brevant's own screensaver: without Brevant it would point at nothing.
    t[TvAction::quizScreensaverOn] = {.doing = QStringLiteral("正在开启做题屏保…"), .busy = &S::screensaverBusy,
                                      .run = needsBrevant(QStringLiteral("开启做题屏保"), reading(QuizScreensaver::enable, showScreensaver)),
                                      .now = TvNow::screensaver};
    t[TvAction::quizScreensaverOff] = {.doing = QStringLiteral("正在关闭屏保…"), .busy = &S::screensaverBusy,
                                       .run = reading(QuizScreensaver::disable, showScreensaver), .now = TvNow::screensaver};
    t[TvAction::clockInstall] = {.doing = QStringLiteral("正在安装翻页时钟…"),
                                 .busy = &S::ticaraBusy,
                                 .run =
                                     [](TvContext ctx) {
                                         return wrap(FlipClock::install(ctx.tv, AdbAccess::resourceFile(
                                                                                    QLatin1String(Tv::Ticara::apkFile))),
                                                     showClock);
                                     },
                                 .now = TvNow::clock};
    t[TvAction::clockShow] = {.doing = QStringLiteral("正在打开翻页时钟…"), .busy = &S::ticaraBusy, .run = showClockOverlay,
                              .now = TvNow::clock};
    t[TvAction::clockHide] = {.doing = QStringLiteral("正在关掉翻页时钟…"), .quietWithoutTv = true, .run = hideClockOverlay,
                              .now = TvNow::clock};
    t[TvAction::clockAsScreensaver] = {.doing = QStringLiteral("正在设置翻页时钟屏保…"), .busy = &S::screensaverBusy,
                                       .run = clockAsScreensaver, .now = TvNow::clock};
    t[TvAction::clockUninstall] = {.doing = QStringLiteral("正在卸载翻页时钟…"), .run = reading(FlipClock::uninstall, showClock),
                                   .now = TvNow::clock};
    t[TvAction::musicPlay] = {.doing = QStringLiteral("正在电视上放音乐…"),
                              .run = needsBrevant(QStringLiteral("播放音乐"),
                                                  [](TvContext ctx) { return withoutReadBack(TvMusic::play(ctx.tv)); }),
                              .now = TvNow::music};
    t[TvAction::musicStop] = {.doing = QStringLiteral("正在停止音乐…"), .quietWithoutTv = true,
                              .run = [](TvContext ctx) { return withoutReadBack(TvMusic::stop(ctx.tv)); },
                              .now = TvNow::music};
    t[TvAction::musicClear] = {.doing = QStringLiteral("正在清空电视上的音乐…"), .run = clearMusic, .now = TvNow::music};
    t[TvAction::questionsPush] = {.doing = QStringLiteral("正在把题目推到电视…"), .busy = &S::pushing, .ready = questionsReady,
                                  .run = pushQuestions, .now = TvNow::brevant};
    t[TvAction::questionsReset] = {.doing = QStringLiteral("正在恢复默认出题…"),
                                   .run = needsBrevant(QStringLiteral("恢复默认出题"),
                                                       [](TvContext ctx) { return withoutReadBack(ConfigPush::clear(ctx.tv)); }),
                                   .now = TvNow::brevant};
    return t;
}

}

const TvOperation &operation(TvAction action)
{
    static const QHash<TvAction, TvOperation> table = makeTable();
    return table.find(action).value();
}

const QList<TvRefresh> &refreshes()
{
    static const QList<TvRefresh> all{
        [](TvSession tv) { return wrap(StudyApp::readVersion(tv), showVersion); },
        [](TvSession tv) { return wrap(AdBlock::read(tv), showAdBlock); },
        [](TvSession tv) { return wrap(QuizScreensaver::read(tv), showScreensaver); },
        [](TvSession tv) { return wrap(FlipClock::read(tv), showClock); },
        [](TvSession tv) { return wrap(TvMusic::list(tv), showTracks); },
    };
    return all;
}

}
