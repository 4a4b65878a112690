#include "TvFeatureTable.h"

#include <array>
#include <type_traits>

#include "core/RuntimeConfig.h"
#include "FeatureUnits.h" // every unit in src/features, listed by the build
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
void showRelease(StateBoard &b, const QString &release) { b.set(&S::androidRelease, release); }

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

// Two pushes are the same order only with the same questions.
QString questionsCarried(const ModelState &s) { return s.generated ? s.generated->jsonString() : QString(); }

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


// Brevant's own work (its setup, its player, its questions): on a TV known
// not to have Brevant nothing is sent, and the parent is told to install it.
using TvRun = std::function<QCoro::Task<TvDone>(TvContext)>;

QCoro::Task<TvDone> withBrevant(TvContext ctx, TvAction action, TvRun run)
{
    const QString failed = TvCatalog::failedLead(action);
    const Result<std::optional<QString>> brevant = co_await readPackageVersion(ctx.tv, QLatin1String(Tv::Brevant::package));
    if (!brevant.outcome.ok)
        co_return done(Outcome::failure(failed + brevant.outcome.message));
    if (!*brevant.value)
        co_return TvDone{Outcome::failure(failed + QStringLiteral("电视上没有装 Brevant，先装好 Brevant。")),
                         shown(std::optional<AppOnTv>(AppOnTv::absent()), showVersion)};
    co_return co_await run(ctx);
}

// ---- Music from the computer -------------------------------------------

// The files go to the TV, then its player starts: the songs are said to
// play only once it has.
QCoro::Task<TvDone> pushMusic(TvContext ctx)
{
    const Result<QStringList> pushed = co_await TvMusic::push(ctx.tv, ctx.files);
    TvDone result{pushed.outcome, shown(pushed.value, showTracks)};
    if (!pushed.outcome.ok)
        co_return result; // each file's own failure is in the run log
    const Outcome playing = co_await TvMusic::play(ctx.tv);
    result.outcome = playing.ok ? Outcome::success(pushed.outcome.message + QStringLiteral("，正在电视上播放")) : playing;
    co_return result;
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
    // On the blocker's resolver, but never checked there: the TV may have no
    // names at all. It resolves, or what it had is put back.
    if (AdBlock::isOn(dns) && changed) {
        const AdBlock::State old{before.dnsMode, before.dnsSpecifier, before.androidSdk};
        const Result<AdBlock::State> settled = co_await AdBlock::confirmOrPutBack(tv, RuntimeConfig::adBlockDnsHost(), old);
        if (settled.outcome.cancelled || settled.outcome.why == Outcome::Why::noAnswer)
            co_return TvLeftover{};
        if (!settled.outcome.ok) {
            left.readBack = shown(settled.value, showAdBlock);
            left.told = settled.outcome.message;
        }
        co_return left;
    }
    if (dns.mode == QStringLiteral("hostname") && !AdBlock::isOn(dns) && changed)
        left.undone = QStringLiteral("上次开启广告拦截没做完：电视的私人 DNS 已改成指定主机，但主机不是拦截广告的那个")
            + (dns.host.isEmpty() ? QString() : QStringLiteral("（现在是 ") + dns.host + QStringLiteral("）"))
            + QStringLiteral("，电视可能上不了网。");
    co_return left;
}

using A = TvAction;

// A change whose feature reads the TV back.
template <typename T>
TvRun reading(QCoro::Task<Result<T>> (*change)(TvSession), void (*show)(StateBoard &, const T &))
{
    return [change, show](TvContext ctx) -> QCoro::Task<TvDone> { return wrap(change(ctx.tv), show); };
}

TvRun plain(QCoro::Task<Outcome> (*change)(TvSession))
{
    return [change](TvContext ctx) { return withoutReadBack(change(ctx.tv)); };
}

std::optional<Outcome> adBlockReady(const ModelState &s) { return AdBlock::refusal(s.androidSdk); }

QCoro::Task<TvDone> adBlockOn(TvContext ctx)
{
    return wrap(AdBlock::enable(ctx.tv, ctx.board->state().androidSdk, RuntimeConfig::adBlockDnsHost()), showAdBlock);
}

QCoro::Task<TvDone> installClock(TvContext ctx)
{
    return wrap(FlipClock::install(ctx.tv, AdbAccess::resourceFile(QLatin1String(Tv::Ticara::apkFile))), showClock);
}

// In the order of TvAction; the catalog has each one's words.
const TvOperation kRows[] = {
    {.action = A::installStudy, .busy = &S::installing, .run = installStudy, .now = TvNow::brevant},
    {.action = A::setUpStudy, .run = setUpStudy, .now = TvNow::brevant, .leftover = setupLeft, .finish = A::setUpStudy},
    {.action = A::installAndSetUpStudy, .busy = &S::installing, .run = installAndSetUpStudy, .now = TvNow::brevant,
     .leftover = setupLeft, .finish = A::setUpStudy},
    {.action = A::uninstallStudy, .run = uninstallStudy, .now = TvNow::brevant},
    {.action = A::restoreOriginals, .run = restoreOriginals, .now = TvNow::brevant},
    {.action = A::launchStudy, .run = plain(StudyApp::launch), .now = TvNow::brevant},
    // An old TV is refused before anything is sent.
    {.action = A::adBlockOn, .busy = &S::adBusy, .ready = adBlockReady, .run = adBlockOn, .now = TvNow::adBlock,
     .leftover = adBlockLeft, .finish = A::adBlockOn},
    {.action = A::adBlockOff, .busy = &S::adBusy, .run = reading(AdBlock::disable, showAdBlock), .now = TvNow::adBlock},
    // The quiz is Brevant's own screensaver: without Brevant it would point at nothing.
    {.action = A::quizScreensaverOn, .busy = &S::screensaverBusy, .run = reading(QuizScreensaver::enable, showScreensaver),
     .now = TvNow::screensaver},
    {.action = A::quizScreensaverOff, .busy = &S::screensaverBusy, .run = reading(QuizScreensaver::disable, showScreensaver),
     .now = TvNow::screensaver},
    {.action = A::clockInstall, .busy = &S::ticaraBusy, .run = installClock, .now = TvNow::clock},
    {.action = A::clockShow, .busy = &S::ticaraBusy, .run = showClockOverlay, .now = TvNow::clock},
    {.action = A::clockHide, .quietWithoutTv = true, .run = hideClockOverlay, .now = TvNow::clock},
    {.action = A::clockAsScreensaver, .busy = &S::screensaverBusy, .run = clockAsScreensaver, .now = TvNow::clock},
    {.action = A::clockUninstall, .run = reading(FlipClock::uninstall, showClock), .now = TvNow::clock},
    {.action = A::musicPlay, .run = plain(TvMusic::play), .now = TvNow::music},
    {.action = A::musicPush, .busy = &S::musicBusy, .run = pushMusic, .now = TvNow::music},
    {.action = A::musicStop, .quietWithoutTv = true, .run = plain(TvMusic::stop), .now = TvNow::music},
    {.action = A::musicClear, .run = clearMusic, .now = TvNow::music},
    {.action = A::questionsPush, .busy = &S::pushing, .ready = questionsReady, .run = pushQuestions, .now = TvNow::brevant,
     .carries = questionsCarried},
    {.action = A::questionsReset, .run = plain(ConfigPush::clear), .now = TvNow::brevant},
};
static_assert(std::extent_v<decltype(kRows)> == tvActionCount, "every TvAction has its row");

// The rows with Brevant's own work checked first, as the catalog says.
std::array<TvOperation, tvActionCount> makeTable()
{
    std::array<TvOperation, tvActionCount> table;
    for (std::size_t i = 0; i < tvActionCount; ++i) {
        table[i] = kRows[i];
        if (TvCatalog::operation(kRows[i].action).brevant == TvCatalog::Brevant::checkedFirst)
            table[i].run = [action = kRows[i].action, run = kRows[i].run](TvContext ctx) {
                return withBrevant(std::move(ctx), action, run);
            };
    }
    return table;
}

}

const TvOperation &operation(TvAction action)
{
    static const std::array<TvOperation, tvActionCount> table = makeTable();
    return table[std::size_t(action)];
}

namespace {
// Whether Brevant answers the home button, as the TV says it now: the window
// says "installed and home" only from this, never from the package alone.
QCoro::Task<TvDone> readHome(TvSession tv)
{
    const std::optional<bool> home = co_await HomeScreen::isHome(tv, QLatin1String(Tv::Brevant::package));
    co_return TvDone{home ? Outcome::success() : Outcome::failure(), shown(home, showHome)};
}
}

const QList<TvRefresh> &refreshes()
{
    static const QList<TvRefresh> all{
        {[](TvSession tv) { return wrap(StudyApp::readVersion(tv), showVersion); }},
        {readHome},
        {[](TvSession tv) { return wrap(AdBlock::read(tv), showAdBlock); }},
        {[](TvSession tv) { return wrap(QuizScreensaver::read(tv), showScreensaver); }},
        {[](TvSession tv) { return wrap(FlipClock::read(tv), showClock); }},
        {[](TvSession tv) { return wrap(TvMusic::list(tv), showTracks); }},
        {[](TvSession tv) { return wrap(AndroidVersion::read(tv), showRelease); }, true},
#define QRL_SIMPLE_REFRESH(X, Type, name, Unit)                                                    \
    {[](TvSession tv) {                                                                            \
        return wrap(Unit::read(tv), +[](StateBoard &b, const Type &v) { b.set(&S::name, std::optional<Type>(v)); }); \
    }},
        QRL_TV_SIMPLE_READINGS(_, QRL_SIMPLE_REFRESH)
#undef QRL_SIMPLE_REFRESH
    };
    return all;
}

}
