#include "HelperModel.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QUuid>
#include <utility>

#include "AppPreferences.h"
#include "DeepLinkHandling.h"
#include "agent/AgentActions.h"
#include "RuntimeConfig.h"
#include "SecretStore.h"
#include "features/StudyApp.h"
#include "features/TvMusic.h"
#include "features/TvOriginals.h"
#include "quiz/AiOperations.h"
#include "quiz/ConfigPush.h"
#include "tvlink/AdbAccess.h"
#include "tvlink/CommandRunner.h"
#include "tvlink/DeviceConnection.h"
#include "tvlink/DeviceList.h"
#include "tvlink/TvContract.h"

using S = ModelState;

namespace {

constexpr qsizetype kMaxLogLines = 500;
const QString kConnectFirst = QStringLiteral("先连接电视");

// The app's way to the TV: the real adb, the model's run log and busy line.
class ModelPort : public TvPort {
public:
    explicit ModelPort(HelperModel *model) : model_(model) {}

    QCoro::Task<CmdResult> adb(QStringList args, double timeout, bool show, std::shared_ptr<StopSwitch> stop) override
    {
        const auto path = AdbAccess::adbPath();
        if (!path) {
            log(LogKind::error, AdbAccess::missingAdbMessage);
            co_return CmdResult{QString(), AdbAccess::missingAdbMessage, -1};
        }
        if (show)
            log(LogKind::cmd, QStringLiteral("adb ") + args.join(QLatin1Char(' ')));
        CmdResult result = co_await CommandRunner::exec(*path, args, timeout, std::move(stop));
        if (show) {
            const QString t = result.text();
            if (!t.isEmpty())
                log(result.code != 0 ? LogKind::warn : LogKind::info, t);
        }
        co_return result;
    }
    void log(LogKind kind, const QString &text) override
    {
        if (model_)
            model_->log(kind, text);
    }
    void busy(const QString &message) override
    {
        if (model_)
            model_->set(&S::busyMessage, message);
    }

private:
    QPointer<HelperModel> model_;
};

}

HelperModel::HelperModel(QObject *parent, Startup startup)
    : QObject(parent), runLog_(std::make_unique<RunLogFile>(RunLogFile::defaultFolder())), trialKey_(trialKey()),
      port_(std::make_shared<ModelPort>(this))
{
    QObject::connect(this, &HelperModel::changed, this, &HelperModel::recordShown);
    AdbAccess::useOwnServer();
    // Stored values are used as they are, untrimmed. The secure store is read
    // asynchronously by the start-up sequence; until then a plain key left by
    // an earlier version stands in.
    state_.ip = AppPreferences::value(AppPreferences::ipKey).value_or(QString());
    state_.apiKey = AppPreferences::value(AppPreferences::legacyApiKey).value_or(QString());
    state_.aiModel = AppPreferences::value(AppPreferences::modelKey).value_or(QStringLiteral("deepseek-chat"));

    log(LogKind::info, QStringLiteral("Brevant助手已启动"));

    if (const auto tab = Tabs::fromRaw(qEnvironmentVariable("BR_TAB")))
        state_.tab = *tab;

    if (startup == Startup::queued) // once construction has returned
        QMetaObject::invokeMethod(this, [this] { start(); }, Qt::QueuedConnection);

    ticker_ = new QTimer(this);
    ticker_->setInterval(deviceCheckIntervalMs());
    QObject::connect(ticker_, &QTimer::timeout, this, [self = QPointer<HelperModel>(this)] {
        if (self)
            self->refreshDevice(true);
    });
    ticker_->start();
}

HelperModel::~HelperModel() = default;

int &HelperModel::storedKeyWaitMs()
{
    static int wait = 3000;
    return wait;
}

int &HelperModel::deviceCheckIntervalMs()
{
    static int interval = 8000;
    return interval;
}

// ---- Run log and how outcomes are shown --------------------------------

namespace {
const char *kindName(LogKind kind)
{
    static const char *names[] = {"info", "ok", "warn", "error", "cmd"};
    return names[int(kind)];
}
}

void HelperModel::log(LogKind kind, const QString &text)
{
    recordToFile(QLatin1String(kindName(kind)), text);
    state_.logs.append(LogLine{QUuid::createUuid(), QDateTime::currentDateTime(), kind, text});
    if (state_.logs.size() > kMaxLogLines)
        state_.logs.remove(0, state_.logs.size() - kMaxLogLines);
    emit changed(Field::logs);
}

void HelperModel::clearLogs()
{
    set(&S::logs, QList<LogLine>());
}

QString HelperModel::runLogFolder() const { return runLog_->folder(); }

void HelperModel::flushRunLog() { runLog_->flush(); }

void HelperModel::recordToFile(const QString &kind, const QString &text)
{
    runLog_->record(kind, text, {TextUtil::trimBlanksAndLineBreaks(state_.apiKey), trialKey_});
}

// Toasts, alerts and chat lines reach the file as they reach the window.
void HelperModel::recordShown(Field field)
{
    if (field == Field::toast && state_.toast) {
        recordToFile(QStringLiteral("toast"), *state_.toast);
    } else if (field == Field::errorText && state_.errorText) {
        recordToFile(QStringLiteral("alert"), *state_.errorText);
    } else if (field == Field::agentMessages) {
        const QList<AgentMsg> &messages = state_.agentMessages;
        qsizetype from = 0;
        for (qsizetype i = messages.size() - 1; i >= 0; --i)
            if (messages.at(i).id == lastRecordedChat_) {
                from = i + 1;
                break;
            }
        for (qsizetype i = from; i < messages.size(); ++i)
            recordToFile(QStringLiteral("chat"), messages.at(i).role + QLatin1Char(' ') + messages.at(i).text);
        if (!messages.isEmpty())
            lastRecordedChat_ = messages.last().id;
    }
}

QCoro::Task<int> HelperModel::ask(Question question)
{
    if (!asker_)
        co_return question.unattended;
    const int answer = co_await asker_(question);
    co_return answer >= 0 && answer < question.choices.size() ? answer : question.cancel();
}

void HelperModel::notify(const QString &text, bool failed)
{
    set(&S::toastFailed, failed);
    set(&S::toast, text);
}

Outcome HelperModel::present(const Outcome &outcome)
{
    if (outcome.message.isEmpty() || outcome.cancelled)
        return outcome;
    if (outcome.ok)
        notify(outcome.message, false);
    else
        set(&S::errorText, outcome.message);
    return outcome;
}

// ---- Start-up ----------------------------------------------------------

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
    if (!tvLookedFor_)
        co_await qCoro(this, &HelperModel::tvLookedFor);
}

QCoro::Task<> HelperModel::runStartup()
{
    // The stored key is read beside the first look for the TV; the balance needs it.
    QCoro::Task<> key = loadStoredKey();
    co_await refreshDevice(true);
    if (!state_.deviceSerial)
        co_await reconnectLastTv();
    tvLookedFor_ = true;
    emit tvLookedFor();
    co_await refreshAllStates();
    co_await std::move(key);
    co_await refreshBalance();
    const QString agentMessage = qEnvironmentVariable("BR_AGENT_MSG");
    if (!agentMessage.isEmpty())
        co_await agentSend(agentMessage);
    co_await checkForUpdates(false);
    startupFinished_ = true;
    emit startupDone();
}

// The app runs its own adb server, which knows no TV when the app starts:
// the TV it connected to last time is connected again, once and quietly.
QCoro::Task<> HelperModel::reconnectLastTv()
{
    const QString last = AppPreferences::value(AppPreferences::lastConnectedKey).value_or(QString());
    if (last.isEmpty() || !adbPath())
        co_return;
    const quint64 generation = ++deviceGeneration_;
    const QString waiting = QStringLiteral("正在连接上次的电视 ") + last + QStringLiteral("…");
    set(&S::busyMessage, waiting);
    set(&S::connecting, true);
    auto stop = std::make_shared<StopSwitch>();
    connectStop_ = stop;
    const DeviceConnection::Connected answer = co_await DeviceConnection::connect(*port_, last, stop);
    if (state_.busyMessage == waiting) { // not taken over by the parent's own connect
        set(&S::busyMessage, QString());
        set(&S::connecting, false);
    }
    if (generation != deviceGeneration_)
        co_return; // the parent connected or disconnected meanwhile
    if (answer.cancelled) {
        log(LogKind::info, QStringLiteral("已取消连接上次的电视 ") + last);
        co_return;
    }
    if (!answer.ok) {
        log(LogKind::warn, QStringLiteral("没能自动连上上次的电视 ") + last + QStringLiteral("：")
                               + answer.reason());
        co_return;
    }
    connectedSerial_ = last;
    co_await refreshDevice(true);
}

// ---- adb access --------------------------------------------------------

QCoro::Task<CmdResult> HelperModel::exec(QString path, QStringList args, double timeout)
{
    return CommandRunner::exec(std::move(path), std::move(args), timeout);
}

QString HelperModel::resources() { return AdbAccess::resources(); }
std::optional<QString> HelperModel::adbPath() { return AdbAccess::adbPath(); }
std::optional<QString> HelperModel::apkPath() { return AdbAccess::resourceFile(QLatin1String(Tv::Brevant::apkFile)); }
std::optional<QString> HelperModel::ticaraAPKPath() { return AdbAccess::resourceFile(QLatin1String(Tv::Ticara::apkFile)); }

QStringList HelperModel::target(const QStringList &args) const
{
    if (!state_.deviceSerial)
        return args;
    return QStringList{QStringLiteral("-s"), *state_.deviceSerial} + args;
}

QCoro::Task<CmdResult> HelperModel::adb(QStringList args, double timeout, bool show)
{
    return port_->adb(std::move(args), timeout, show);
}

QCoro::Task<CmdResult> HelperModel::shell(QString cmd, double timeout)
{
    return adb(target({QStringLiteral("shell"), std::move(cmd)}), timeout, false);
}

std::optional<TvSession> HelperModel::session()
{
    if (!state_.deviceSerial)
        return std::nullopt;
    return TvSession(*state_.deviceSerial, port_);
}

std::optional<TvSession> HelperModel::requireSession()
{
    auto tv = session();
    if (!tv)
        set(&S::errorText, kConnectFirst);
    return tv;
}

bool HelperModel::stillChosen(const TvSession &tv) const
{
    return state_.deviceSerial == tv.serial();
}

// ---- Device connection and choice --------------------------------------

QCoro::Task<Outcome> HelperModel::connect()
{
    ++deviceGeneration_;
    const QString address = TextUtil::trimBlanksAndLineBreaks(state_.ip);
    if (address.isEmpty())
        co_return present(Outcome::failure(QStringLiteral("先填电视的 IP（电视设置 → 网络 → 当前 WiFi → IP 地址）")));
    const QString connectAddress = DeviceList::connectAddress(address);
    set(&S::busyMessage, QStringLiteral("正在连接 ") + connectAddress + QStringLiteral("…"));
    set(&S::connecting, true);
    AppPreferences::setValue(AppPreferences::ipKey, address);

    auto stop = std::make_shared<StopSwitch>();
    connectStop_ = stop;
    DeviceConnection::Connected answer = co_await DeviceConnection::connect(*port_, connectAddress, stop);
    // A TV that slept and woke up: adb says "already connected" but lists it
    // offline. A fresh connection reaches it; only if that fails is it said.
    if (answer.ok && answer.text.contains(QLatin1String("already connected"))) {
        if (const auto path = adbPath()) {
            const QString listing = co_await DeviceConnection::listDevices(*path);
            if (DeviceList::stateOf(listing, connectAddress) == QStringLiteral("offline"))
                answer = co_await DeviceConnection::reconnect(*port_, connectAddress, stop);
        }
    }
    set(&S::busyMessage, QString());
    set(&S::connecting, false);
    if (answer.cancelled) {
        log(LogKind::info, QStringLiteral("已取消连接 ") + connectAddress);
        co_return present(Outcome::cancelledByParent(QString()));
    }
    if (!answer.ok)
        co_return present(Outcome::failure(QStringLiteral("连接失败：") + answer.reason()
                                           + QStringLiteral("\n确认电视已打开 ADB 调试，且电脑和电视在同一个 WiFi。")));
    log(LogKind::ok, answer.text);
    connectedSerial_ = connectAddress;
    AppPreferences::setValue(AppPreferences::lastConnectedKey, connectAddress);
    co_await refreshDevice(false);
    co_return Outcome::success();
}

QCoro::Task<> HelperModel::scan()
{
    set(&S::scanning, true);
    set(&S::foundServices, QStringList());
    const QStringList found = co_await DeviceConnection::scan(*port_);
    set(&S::foundServices, found);
    if (!found.isEmpty())
        log(LogKind::ok, QStringLiteral("扫描到 ") + QString::number(found.size()) + QStringLiteral(" 个 ADB 服务"));
    else
        log(LogKind::warn, QStringLiteral("没扫描到电视。多数电视需要手动填 IP。"));
    set(&S::scanning, false);
}

QCoro::Task<> HelperModel::disconnect()
{
    ++deviceGeneration_;
    connectedSerial_.reset();
    if (state_.deviceSerial)
        co_await DeviceConnection::disconnect(*port_, *state_.deviceSerial);
    // A check that started while adb was disconnecting may still list the TV.
    ++deviceGeneration_;
    set(&S::deviceSerial, std::nullopt);
    set(&S::deviceName, QString());
    set(&S::installedVersion, QStringLiteral("未检测"));
}

QCoro::Task<> HelperModel::refreshDevice(bool quiet)
{
    const auto path = adbPath();
    if (!path)
        co_return;
    quint64 generation = ++deviceGeneration_;
    QString listing = co_await DeviceConnection::listDevices(*path);
    if (generation != deviceGeneration_)
        co_return; // a newer check, connect or disconnect has the last word

    // The TV connected to last, then the one automation names, then the
    // stored address, then the first usable line.
    QStringList wishes;
    if (connectedSerial_)
        wishes.append(*connectedSerial_);
    if (qEnvironmentVariableIsSet("BR_ADB_SERIAL"))
        wishes.append(qEnvironmentVariable("BR_ADB_SERIAL"));
    const QString last = AppPreferences::value(AppPreferences::lastConnectedKey).value_or(QString());
    if (!last.isEmpty())
        wishes.append(last);
    const QString stored = TextUtil::trimBlanksAndLineBreaks(AppPreferences::value(AppPreferences::ipKey).value_or(QString()));
    if (!stored.isEmpty())
        wishes.append(DeviceList::connectAddress(stored));

    const QString asked = connectedSerial_.value_or(QString());
    if (!asked.isEmpty() && !reconnecting_ && DeviceList::stateOf(listing, asked) != QLatin1String("device")) {
        co_await reconnectWhileAway(asked);
        generation = ++deviceGeneration_;
        listing = co_await DeviceConnection::listDevices(*path);
        if (generation != deviceGeneration_)
            co_return;
    }
    if (DeviceList::stateOf(listing, asked) == QLatin1String("device"))
        reconnectWarned_ = false;
    const auto chosen = DeviceList::choose(listing, wishes);

    const std::optional<QString> serial = chosen ? std::optional(chosen->serial) : std::nullopt;
    const bool serialChanged = serial != state_.deviceSerial;
    set(&S::deviceSerial, serial);
    set(&S::deviceName, chosen ? chosen->name : QString());

    if (!serialChanged)
        co_return;
    if (chosen) {
        log(LogKind::ok, QStringLiteral("电视已连接：") + chosen->name + QStringLiteral("（") + chosen->serial
                             + QStringLiteral("）"));
        co_await refreshAllStates();
    } else if (!quiet) {
        log(LogKind::warn, QStringLiteral("没有已连接的电视"));
    }
}

// The TV the parent connected to went away (asleep, or off the Wi-Fi): adb
// lists it offline until the connection is made again, or not at all once it
// gave up. Each device check tries once more until it is back, and says once
// that it could not.
QCoro::Task<> HelperModel::reconnectWhileAway(QString address)
{
    reconnecting_ = true;
    const DeviceConnection::Connected again = co_await DeviceConnection::reconnect(*port_, address);
    reconnecting_ = false;
    if (!again.ok && !reconnectWarned_) {
        reconnectWarned_ = true;
        log(LogKind::warn, QStringLiteral("电视 ") + address + QStringLiteral(" 掉线了，重新连接没成功：") + again.reason());
    }
}

QCoro::Task<> HelperModel::detectVersion()
{
    return refresh(StudyApp::readVersion, &HelperModel::applyInstalledVersion);
}

QCoro::Task<> HelperModel::refreshAllStates()
{
    if (!state_.deviceSerial)
        co_return;
    // The five states are read at once, each with its own reads in order,
    // and each applied as it arrives: five round trips to the TV overlap.
    QCoro::Task<> version = detectVersion();
    QCoro::Task<> adBlock = refreshAdState();
    QCoro::Task<> screensaver = refreshScreensaverState();
    QCoro::Task<> clock = refreshTicaraState();
    QCoro::Task<> music = refreshMusicList();
    co_await readAndroidReleaseOnce();
    co_await std::move(version);
    co_await std::move(adBlock);
    co_await std::move(screensaver);
    co_await std::move(clock);
    co_await std::move(music);
}

// The Android version does not change while the TV stays connected: it is
// read once per TV.
QCoro::Task<> HelperModel::readAndroidReleaseOnce()
{
    if (androidReleaseOf_ == state_.deviceSerial)
        co_return;
    const auto tv = session();
    if (!tv)
        co_return;
    const CmdResult release = co_await tv->shell(QStringLiteral("getprop ") + QLatin1String(Tv::releaseProperty));
    if (!TvReadings::readFailure(release) && stillChosen(*tv)) {
        set(&S::androidRelease, TvReadings::androidRelease(release.out));
        androidReleaseOf_ = tv->serial();
    }
}

// ---- What was read from the TV -----------------------------------------

void HelperModel::applyInstalledVersion(const TvSession &tv, const QString &version)
{
    if (stillChosen(tv))
        set(&S::installedVersion, version);
}

void HelperModel::applyAdState(const TvSession &tv, const AdBlock::State &read)
{
    if (!stillChosen(tv))
        return;
    set(&S::dnsMode, read.mode);
    set(&S::dnsSpecifier, read.host);
    set(&S::androidSdk, read.sdk);
}

void HelperModel::applyScreensaverState(const TvSession &tv, const QuizScreensaver::State &read)
{
    if (!stillChosen(tv))
        return;
    set(&S::screensaverOn, read.on);
    set(&S::screensaverComponents, read.components);
}

void HelperModel::applyClockState(const TvSession &tv, const FlipClock::State &read)
{
    if (!stillChosen(tv))
        return;
    set(&S::ticaraVersion, read.version);
    set(&S::clockOverlayRunning, read.overlayRunning);
}

void HelperModel::applyTracks(const TvSession &tv, const QStringList &tracks)
{
    if (stillChosen(tv))
        set(&S::musicTracks, tracks);
}

template <typename State>
QCoro::Task<> HelperModel::refresh(QCoro::Task<TvRead<State>> (*read)(TvSession),
                                   void (HelperModel::*apply)(const TvSession &, const State &))
{
    const auto tv = session();
    if (!tv)
        co_return;
    const TvRead<State> got = co_await read(*tv);
    if (got.value)
        (this->*apply)(*tv, *got.value);
}

template <typename Change, typename State>
QCoro::Task<Outcome> HelperModel::change(bool S::*busy, QCoro::Task<Change> (*start)(TvSession),
                                         void (HelperModel::*apply)(const TvSession &, const State &))
{
    const auto tv = requireSession();
    if (!tv)
        co_return Outcome::failure(kConnectFirst);
    if (busy)
        set(busy, true);
    const Change changed = co_await start(*tv);
    if (changed.readBack)
        (this->*apply)(*tv, *changed.readBack);
    const Outcome shown = present(changed.outcome);
    if (busy)
        set(busy, false);
    co_return shown;
}

// ---- Brevant -----------------------------------------------------------

QCoro::Task<Outcome> HelperModel::install()
{
    const auto tv = requireSession();
    if (!tv)
        co_return Outcome::failure(kConnectFirst);
    set(&S::installing, true);
    const StudyApp::Installed installed = co_await StudyApp::install(*tv, apkPath());
    set(&S::installing, false);
    if (installed.version)
        applyInstalledVersion(*tv, *installed.version);
    if (installed.signatureConflict)
        co_return co_await reinstallOverConflict(*tv);
    co_return present(installed.outcome);
}

// A copy signed by someone else blocks the install; removing it first is
// the only way, and it loses that copy's data, so the parent decides.
QCoro::Task<Outcome> HelperModel::reinstallOverConflict(TvSession tv)
{
    const Question question{QStringLiteral("电视上有别的签名的 Brevant"),
                            QStringLiteral("电视上装的是别的签名的旧版本，和这个安装包冲突，不能直接覆盖。\n"
                                           "先卸载旧版再安装吗？旧版里的做题记录和设置会一起删掉。"),
                            {QStringLiteral("卸载旧版再装"), QStringLiteral("取消")},
                            1};
    if (co_await ask(question) != 0)
        co_return Outcome::cancelledByParent(QStringLiteral("电视上有别的签名的旧版本，你选择了不卸载，没有安装"));
    set(&S::installing, true);
    const StudyApp::Installed removed = co_await StudyApp::uninstall(tv);
    if (!removed.outcome.ok) {
        set(&S::installing, false);
        if (removed.version)
            applyInstalledVersion(tv, *removed.version);
        co_return present(removed.outcome);
    }
    const StudyApp::Installed installed = co_await StudyApp::install(tv, apkPath());
    set(&S::installing, false);
    if (installed.version)
        applyInstalledVersion(tv, *installed.version);
    else if (removed.version)
        applyInstalledVersion(tv, *removed.version);
    co_return present(installed.outcome);
}

QCoro::Task<Outcome> HelperModel::installAll()
{
    if (!requireSession())
        co_return Outcome::failure(kConnectFirst);
    set(&S::errorText, std::nullopt);
    const Outcome installed = co_await install();
    if (!installed.ok)
        co_return installed;
    co_return co_await applySetup();
}

QCoro::Task<Outcome> HelperModel::applySetup()
{
    const auto tv = requireSession();
    if (!tv)
        co_return Outcome::failure(kConnectFirst);
    const StudyApp::Setup setup = co_await StudyApp::applySetup(*tv);
    if (setup.homeTaken && stillChosen(*tv))
        set(&S::homeTaken, setup.homeTaken);
    co_return present(setup.outcome);
}

QCoro::Task<Outcome> HelperModel::uninstall()
{
    const auto tv = requireSession();
    if (!tv)
        co_return Outcome::failure(kConnectFirst);
    const TvOriginals::Values kept = TvOriginals::kept(tv->serial());
    const QStringList keptLabels = TvOriginals::labelsOf(kept);
    Question question{QStringLiteral("卸载 Brevant？"),
                      QStringLiteral("卸载后电视不再要求孩子先做题，做题屏保也会失效。"),
                      {QStringLiteral("卸载"), QStringLiteral("取消")},
                      0};
    if (!kept.isEmpty()) {
        question.text += QStringLiteral("\n\n这台电视被本 App 改过的设置原来的样子都记着（")
            + keptLabels.join(QStringLiteral("、")) + QStringLiteral("），可以一起恢复。");
        question.choices = QStringList{QStringLiteral("卸载并恢复原来的设置"), QStringLiteral("只卸载"), QStringLiteral("取消")};
        question.unattended = 1; // restoring is the parent's own choice
    }
    const int answer = co_await ask(question);
    if (answer == question.cancel())
        co_return Outcome::cancelledByParent(QStringLiteral("你取消了卸载，电视上什么都没动"));
    const bool restore = !kept.isEmpty() && answer == 0;

    const StudyApp::Installed removed = co_await StudyApp::uninstall(*tv);
    if (removed.version)
        applyInstalledVersion(*tv, *removed.version);
    if (!removed.outcome.ok || !restore)
        co_return present(removed.outcome);
    const TvOriginals::Restored restored = co_await TvOriginals::restore(*tv);
    QCoro::Task<> adBlock = refreshAdState();
    QCoro::Task<> screensaver = refreshScreensaverState();
    co_await std::move(adBlock);
    co_await std::move(screensaver);
    co_return present(restored.outcome);
}

QCoro::Task<Outcome> HelperModel::launchApp()
{
    const auto tv = requireSession();
    if (!tv)
        co_return Outcome::failure(kConnectFirst);
    co_return present(co_await StudyApp::launch(*tv));
}

// ---- Ad block ----------------------------------------------------------

QCoro::Task<> HelperModel::refreshAdState()
{
    return refresh(AdBlock::read, &HelperModel::applyAdState);
}

QCoro::Task<Outcome> HelperModel::enableAdBlock()
{
    const auto tv = requireSession();
    if (!tv)
        co_return Outcome::failure(kConnectFirst);
    // The refusal for old TVs needs no busy flag: nothing is sent.
    const bool sends = !(state_.androidSdk >= 1 && state_.androidSdk <= 27);
    if (sends)
        set(&S::adBusy, true);
    const AdBlock::Change change = co_await AdBlock::enable(*tv, state_.androidSdk, RuntimeConfig::adBlockDnsHost());
    if (change.readBack)
        applyAdState(*tv, *change.readBack);
    const Outcome shown = present(change.outcome);
    if (sends)
        set(&S::adBusy, false);
    co_return shown;
}

QCoro::Task<Outcome> HelperModel::disableAdBlock()
{
    return change(&S::adBusy, AdBlock::disable, &HelperModel::applyAdState);
}

// ---- Quiz screensaver --------------------------------------------------

QCoro::Task<> HelperModel::refreshScreensaverState()
{
    return refresh(QuizScreensaver::read, &HelperModel::applyScreensaverState);
}

QCoro::Task<Outcome> HelperModel::enableScreensaver()
{
    return change(&S::screensaverBusy, QuizScreensaver::enable, &HelperModel::applyScreensaverState);
}

QCoro::Task<Outcome> HelperModel::disableScreensaver()
{
    return change(&S::screensaverBusy, QuizScreensaver::disable, &HelperModel::applyScreensaverState);
}

// ---- Flip clock --------------------------------------------------------

QCoro::Task<> HelperModel::refreshTicaraState()
{
    return refresh(FlipClock::read, &HelperModel::applyClockState);
}

QCoro::Task<Outcome> HelperModel::installTicara()
{
    const auto tv = requireSession();
    if (!tv)
        co_return Outcome::failure(kConnectFirst);
    const auto apk = ticaraAPKPath();
    if (apk)
        set(&S::ticaraBusy, true);
    const FlipClock::Change change = co_await FlipClock::install(*tv, apk);
    if (change.readBack)
        applyClockState(*tv, *change.readBack);
    const Outcome shown = present(change.outcome);
    if (apk)
        set(&S::ticaraBusy, false);
    co_return shown;
}

QCoro::Task<Outcome> HelperModel::startClockOverlay()
{
    const auto tv = requireSession();
    if (!tv)
        co_return Outcome::failure(kConnectFirst);
    set(&S::ticaraBusy, true);
    const Outcome started = co_await FlipClock::startOverlay(*tv);
    if (started.ok && stillChosen(*tv))
        set(&S::clockOverlayRunning, true);
    present(started);
    set(&S::ticaraBusy, false);
    co_return started;
}

QCoro::Task<Outcome> HelperModel::stopClockOverlay()
{
    const auto tv = session();
    if (!tv)
        co_return Outcome::failure();
    const Outcome stopped = co_await FlipClock::stopOverlay(*tv);
    if (stopped.ok && stillChosen(*tv))
        set(&S::clockOverlayRunning, false);
    co_return present(stopped);
}

QCoro::Task<Outcome> HelperModel::setTicaraDream()
{
    return change(&S::screensaverBusy, FlipClock::setAsScreensaver, &HelperModel::applyScreensaverState);
}

QCoro::Task<Outcome> HelperModel::uninstallTicara()
{
    return change(nullptr, FlipClock::uninstall, &HelperModel::applyClockState);
}

// ---- Music -------------------------------------------------------------

QString HelperModel::musicDir() { return TvMusic::folder(); }

QCoro::Task<Outcome> HelperModel::chooseAndPushMusic()
{
    if (!requireSession())
        co_return Outcome::failure(kConnectFirst);
    if (!musicChooser_)
        co_return Outcome::failure();
    const std::optional<QList<QUrl>> chosen = co_await musicChooser_();
    if (!chosen)
        co_return Outcome::failure(); // the parent cancelled
    co_return co_await pushMusic(*chosen);
}

QCoro::Task<Outcome> HelperModel::pushMusic(QList<QUrl> urls)
{
    const auto tv = requireSession();
    if (!tv)
        co_return Outcome::failure(kConnectFirst);
    set(&S::musicBusy, true);
    const TvMusic::Pushed pushed = co_await TvMusic::push(*tv, urls);
    if (pushed.tracks)
        applyTracks(*tv, *pushed.tracks);
    if (pushed.count == 0) {
        set(&S::musicBusy, false);
        co_return Outcome::failure();
    }
    // The songs are said to play only once the player has started.
    const Outcome playing = co_await TvMusic::play(*tv);
    if (playing.ok)
        present(Outcome::success(QStringLiteral("已推送 ") + QString::number(pushed.count) + QStringLiteral(" 首，正在电视上播放")));
    set(&S::musicBusy, false);
    co_return present(playing);
}

QCoro::Task<Outcome> HelperModel::playMusic()
{
    const auto tv = requireSession();
    if (!tv)
        co_return Outcome::failure(kConnectFirst);
    co_return present(co_await TvMusic::play(*tv));
}

QCoro::Task<Outcome> HelperModel::stopMusic()
{
    const auto tv = session();
    if (!tv)
        co_return Outcome::failure();
    co_return present(co_await TvMusic::stop(*tv));
}

QCoro::Task<Outcome> HelperModel::clearMusic()
{
    const auto tv = requireSession();
    if (!tv)
        co_return Outcome::failure(kConnectFirst);
    const Question question{QStringLiteral("清空电视上的音乐？"),
                            (state_.musicTracks.isEmpty() ? QStringLiteral("电视上放过的歌")
                                                          : QStringLiteral("电视上的 ") + QString::number(state_.musicTracks.size())
                                                                + QStringLiteral(" 首歌"))
                                + QStringLiteral("会被删掉，电脑上的文件不受影响。"),
                            {QStringLiteral("清空"), QStringLiteral("取消")},
                            0};
    if (co_await ask(question) != 0)
        co_return Outcome::cancelledByParent(QStringLiteral("你取消了清空，电视上的音乐都还在"));
    const TvMusic::Cleared cleared = co_await TvMusic::clear(*tv);
    if (cleared.tracks)
        applyTracks(*tv, *cleared.tracks);
    co_return present(cleared.outcome);
}

QCoro::Task<> HelperModel::refreshMusicList()
{
    return refresh(TvMusic::list, &HelperModel::applyTracks);
}

// ---- Quiz configuration ------------------------------------------------

QCoro::Task<Outcome> HelperModel::pushConfig()
{
    if (!state_.generated)
        co_return present(Outcome::failure(QStringLiteral("先生成配置")));
    const auto tv = requireSession();
    if (!tv)
        co_return Outcome::failure(kConnectFirst);
    // What was generated when the push started: a generation started
    // meanwhile clears or replaces it while this push waits on the TV.
    const StudyConfig config = *state_.generated;
    set(&S::pushing, true);
    const Outcome pushed = co_await ConfigPush::push(*tv, config);
    set(&S::pushing, false);
    co_return present(pushed);
}

QCoro::Task<Outcome> HelperModel::clearRemoteConfig()
{
    const auto tv = requireSession();
    if (!tv)
        co_return Outcome::failure(kConnectFirst);
    co_return present(co_await ConfigPush::clear(*tv));
}

// ---- AI key, balance and questions -------------------------------------

QString HelperModel::trialKey() { return AiOperations::trialKey(resources()); }

QString HelperModel::effectiveKey() const
{
    const QString own = TextUtil::trimBlanksAndLineBreaks(state_.apiKey);
    return own.isEmpty() ? trialKey() : own;
}

bool HelperModel::usingTrialKey() const
{
    return TextUtil::trimBlanksAndLineBreaks(state_.apiKey).isEmpty() && !trialKey().isEmpty();
}

QCoro::Task<> HelperModel::loadStoredKey()
{
    // A locked store may ask the desktop for its password and take long:
    // start-up goes on after a few seconds, and the answer still counts later.
    storedKeyPending_ = true;
    readStoredKey();
    if (storedKeyPending_)
        co_await qCoro(this, &HelperModel::storedKeyAnswered, std::chrono::milliseconds(storedKeyWaitMs()));
}

QCoro::Task<> HelperModel::readStoredKey()
{
    const QPointer<HelperModel> self(this);
    const QString before = state_.apiKey;
    const quint64 saves = keySaves_;
    const auto stored = co_await SecretStore::read(QString::fromLatin1(AppPreferences::legacyApiKey));
    if (!self)
        co_return;
    storedKeyPending_ = false;
    // A key typed or saved while the store was answering wins over its answer.
    const bool untouched = state_.apiKey == before && keySaves_ == saves;
    if (stored.value && untouched)
        set(&S::apiKey, *stored.value);
    else if (!stored.available)
        warnSecretStoreUnavailable();
    emit storedKeyAnswered();
}

void HelperModel::warnSecretStoreUnavailable()
{
    if (secretStoreWarned_)
        return;
    secretStoreWarned_ = true;
    log(LogKind::warn, QStringLiteral("系统密钥库不可用，AI Key 只在本次运行中有效"));
}

void HelperModel::saveCredentials()
{
    ++keySaves_;
    storeKey(state_.apiKey); // says it is saved once the store has confirmed
    AppPreferences::setValue(AppPreferences::modelKey, state_.aiModel);
    refreshBalance();
}

QCoro::Task<> HelperModel::storeKey(QString key)
{
    // Started and left to run: the model may be gone when the store answers.
    const QPointer<HelperModel> self(this);
    const auto stored = co_await SecretStore::write(QString::fromLatin1(AppPreferences::legacyApiKey), key);
    if (!self)
        co_return;
    if (!stored.ok) {
        // The key stays in memory for this run; it is never written in the clear.
        warnSecretStoreUnavailable();
        set(&S::errorText, QStringLiteral("AI Key 没能存进系统密钥库：这次运行里照常能用，关掉 App 后就没了。\n"
                                          "请解锁桌面的密钥环（钥匙串）；没有的话，装好并设置 GNOME 密钥环"
                                          "（gnome-keyring）后，再点一次「保存」。"));
        co_return;
    }
    log(LogKind::info, QStringLiteral("已保存 API Key（只存在这台电脑上）"));
    // An earlier version kept the key as a plain preference: now it is safe, drop that copy.
    if (AppPreferences::value(AppPreferences::legacyApiKey))
        AppPreferences::remove(AppPreferences::legacyApiKey);
}

QCoro::Task<> HelperModel::refreshBalance()
{
    const QString key = effectiveKey();
    if (key.isEmpty()) {
        set(&S::balanceUSD, std::nullopt);
        set(&S::balanceError, QStringLiteral("未配置 Key"));
        co_return;
    }
    // saveCredentials() starts this and does not wait: the model may be gone when a reply comes.
    const QPointer<HelperModel> self(this);
    set(&S::balanceQuerying, true);
    const AiOperations::Balance read = co_await AiOperations::readBalance(network_, key);
    if (!self)
        co_return;
    set(&S::balanceQuerying, false);
    if (read.keyInvalid)
        set(&S::keyInvalid, *read.keyInvalid);
    if (read.usedUSD)
        set(&S::usedUSD, read.usedUSD);
    set(&S::balanceUSD, read.balanceUSD);
    set(&S::balanceError, read.error);
}

QCoro::Task<Outcome> HelperModel::generate()
{
    const QString key = effectiveKey();
    if (key.isEmpty()) {
        set(&S::showRecharge, true);
        co_return Outcome::failure();
    }
    const QString request = TextUtil::trimBlanksAndLineBreaks(state_.requestText);
    if (request.isEmpty())
        co_return present(Outcome::failure(QStringLiteral("写一下你想改成什么题目")));
    set(&S::generating, true);
    set(&S::generated, std::nullopt);
    set(&S::errorText, std::nullopt);
    log(LogKind::info, QStringLiteral("正在让 AI 生成题目…"));

    generationCancelled_ = false;
    const AiOperations::Written written = co_await AiOperations::writeQuestions(generationNetwork_, key, state_.aiModel, request);
    if (generationCancelled_) {
        generationCancelled_ = false;
        log(LogKind::info, QStringLiteral("已取消出题"));
        set(&S::generating, false);
        co_return Outcome::cancelledByParent(QStringLiteral("你取消了出题"));
    }
    if (written.config) {
        set(&S::generated, written.config);
        log(LogKind::ok, QStringLiteral("AI 生成了 ") + QString::number(written.config->questions.size())
                             + QStringLiteral(" 道题（") + written.config->summary() + QStringLiteral("）"));
        co_await refreshBalance();
        set(&S::generating, false);
        co_return Outcome::success();
    }
    if (written.keyRejected)
        set(&S::keyInvalid, true);
    log(LogKind::error, written.failure);
    if (written.aboutKeyOrCredit)
        set(&S::showRecharge, true);
    else
        set(&S::errorText, written.failure);
    set(&S::generating, false);
    co_return Outcome::failure(written.failure);
}

void HelperModel::cancelGeneration()
{
    if (!state_.generating)
        return;
    generationCancelled_ = true;
    abortAll(generationNetwork_);
}

void HelperModel::cancelConnect()
{
    if (state_.connecting && connectStop_)
        connectStop_->stop();
}

void HelperModel::cancelAgentRequest()
{
    if (!state_.agentBusy || !state_.agentActionHint.isEmpty())
        return; // an action on the TV runs to its end
    agentCancelled_ = true;
    abortAll(agentNetwork_);
}

void HelperModel::abortAll(QNetworkAccessManager &network)
{
    for (QNetworkReply *reply : network.findChildren<QNetworkReply *>())
        reply->abort();
}

// ---- Agent actions and web links ---------------------------------------

QCoro::Task<QString> HelperModel::performAgentAction(QString name, QJsonObject args)
{
    return AgentActions::perform(*this, std::move(name), std::move(args));
}

QCoro::Task<> HelperModel::handleDeepLink(QUrl url)
{
    return DeepLinkHandling::handle(*this, std::move(url));
}

QStringList HelperModel::installedApps() const
{
    QStringList apps;
    if (StateRules::isKnownVersion(state_.installedVersion))
        apps.append(QStringLiteral("study"));
    if (StateRules::isKnownVersion(state_.ticaraVersion))
        apps.append(QStringLiteral("clock"));
    if (!state_.musicTracks.isEmpty())
        apps.append(QStringLiteral("music"));
    return apps;
}
