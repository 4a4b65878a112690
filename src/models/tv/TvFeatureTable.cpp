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
                              + QStringLiteral("\n电视上这些设置原来的样子还记着：连上电视后，在「学习」页点「恢复电视原来的设置」。"));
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

QHash<TvAction, TvOperation> makeTable()
{
    QHash<TvAction, TvOperation> t;
    t[TvAction::installStudy] = {&S::installing, false, nullptr, installStudy};
    t[TvAction::setUpStudy] = {nullptr, false, nullptr, needsBrevant(QStringLiteral("设置 Brevant "), setUpStudy)};
    t[TvAction::installAndSetUpStudy] = {&S::installing, false, nullptr, installAndSetUpStudy};
    t[TvAction::uninstallStudy] = {nullptr, false, nullptr, uninstallStudy};
    t[TvAction::restoreOriginals] = {nullptr, false, nullptr, restoreOriginals};
    t[TvAction::launchStudy] = {nullptr, false, nullptr,
                                needsBrevant(QStringLiteral("打开 Brevant "), [](TvContext ctx) {
                                    return withoutReadBack(StudyApp::launch(ctx.tv));
                                })};
    // An old TV is refused before anything is sent.
    t[TvAction::adBlockOn] = {&S::adBusy, false, [](const ModelState &s) { return AdBlock::refusal(s.androidSdk); },
                              [](TvContext ctx) {
                                  return wrap(AdBlock::enable(ctx.tv, ctx.board->state().androidSdk,
                                                              RuntimeConfig::adBlockDnsHost()),
                                              showAdBlock);
                              }};
    t[TvAction::adBlockOff] = {&S::adBusy, false, nullptr, reading(AdBlock::disable, showAdBlock)};
    t[TvAction::quizScreensaverOn] = {&S::screensaverBusy, false, nullptr,
                                      reading(QuizScreensaver::enable, showScreensaver)};
    t[TvAction::quizScreensaverOff] = {&S::screensaverBusy, false, nullptr,
                                       reading(QuizScreensaver::disable, showScreensaver)};
    t[TvAction::clockInstall] = {&S::ticaraBusy, false, nullptr, [](TvContext ctx) {
                                     return wrap(FlipClock::install(ctx.tv, AdbAccess::resourceFile(
                                                                                QLatin1String(Tv::Ticara::apkFile))),
                                                 showClock);
                                 }};
    t[TvAction::clockShow] = {&S::ticaraBusy, false, nullptr, showClockOverlay};
    t[TvAction::clockHide] = {nullptr, true, nullptr, hideClockOverlay};
    t[TvAction::clockAsScreensaver] = {&S::screensaverBusy, false, nullptr,
                                       reading(FlipClock::setAsScreensaver, showScreensaver)};
    t[TvAction::clockUninstall] = {nullptr, false, nullptr, reading(FlipClock::uninstall, showClock)};
    t[TvAction::musicPlay] = {nullptr, false, nullptr, needsBrevant(QStringLiteral("播放音乐"), [](TvContext ctx) {
                                  return withoutReadBack(TvMusic::play(ctx.tv));
                              })};
    t[TvAction::musicStop] = {nullptr, true, nullptr,
                              [](TvContext ctx) { return withoutReadBack(TvMusic::stop(ctx.tv)); }};
    t[TvAction::musicClear] = {nullptr, false, nullptr, clearMusic};
    t[TvAction::questionsPush] = {&S::pushing, false, questionsReady, pushQuestions};
    t[TvAction::questionsReset] = {nullptr, false, nullptr, needsBrevant(QStringLiteral("恢复默认出题"), [](TvContext ctx) {
                                       return withoutReadBack(ConfigPush::clear(ctx.tv));
                                   })};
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
