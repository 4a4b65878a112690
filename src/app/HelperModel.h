#pragma once
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <QCoroTask>
#include <memory>
#include <optional>

#include "ModelState.h"
#include "Outcome.h"
#include "Question.h"
#include "RunLogFile.h"
#include "features/AdBlock.h"
#include "features/FlipClock.h"
#include "features/QuizScreensaver.h"
#include "tvlink/CmdResult.h"
#include "tvlink/TvSession.h"

// The one state-and-controller object of the app. It owns every value the
// window shows (read through state(), announced through changed()) and every
// operation that changes them. All of it lives on the main thread; operations
// are coroutines that give the thread up only while a child process or a
// network transfer runs.
class HelperModel : public QObject {
    Q_OBJECT
public:
    // `queued` runs the start-up sequence (look for the TV, the key, the
    // balance, updates) as soon as the event loop turns; `onStart` waits for
    // start(), so the window can show its first frame before any of it.
    enum class Startup { queued, onStart };
    explicit HelperModel(QObject *parent = nullptr, Startup startup = Startup::queued);
    void start();
    // Done once the start-up has listed the TVs and reconnected the last one.
    QCoro::Task<> startupLookedForTheTv();
    ~HelperModel() override;

    const ModelState &state() const { return state_; }
    // How often the model looks for the TV (8 s unless changed before the
    // model is made; tests shorten it).
    static int &deviceCheckIntervalMs();
    // How long start-up waits for the secure store before going on without
    // the stored key (3 s unless changed; its answer still counts later).
    static int &storedKeyWaitMs();
    bool startupFinished() const { return startupFinished_; }

    // Assigns a published field and tells the observers when the value changed.
    template <typename T, typename V>
    void set(T ModelState::*member, V &&value)
    {
        T &slot = state_.*member;
        if (slot == value)
            return;
        slot = std::forward<V>(value);
        emit changed(fieldOf(member));
    }

    // Run log; everything the parent is told also goes to the run log file.
    void log(LogKind kind, const QString &text);
    void clearLogs();
    QString runLogFolder() const;
    void flushRunLog();

    // Command runner and adb access. `adb` runs the tool with logging as
    // asked; `shell` and `target` aim at the device chosen now.
    static QCoro::Task<CmdResult> exec(QString path, QStringList args, double timeout = 60);
    static QString resources();
    static std::optional<QString> adbPath();
    static std::optional<QString> apkPath();
    static std::optional<QString> ticaraAPKPath();
    QCoro::Task<CmdResult> adb(QStringList args, double timeout = 60, bool show = true);
    QCoro::Task<CmdResult> shell(QString cmd, double timeout = 25);
    QStringList target(const QStringList &args) const;
    // The chosen device as a session for one operation; none without a TV.
    std::optional<TvSession> session();

    // Operations that change something resolve to how they ended; the window
    // has already been told (present()), callers that chain decide on it.

    // Device connection and discovery
    QCoro::Task<Outcome> connect();
    QCoro::Task<> scan();
    QCoro::Task<> disconnect();
    QCoro::Task<> refreshDevice(bool quiet);
    QCoro::Task<> detectVersion();
    QCoro::Task<> refreshAllStates();

    // Brevant install and setup
    QCoro::Task<Outcome> install();
    QCoro::Task<Outcome> installAll();
    QCoro::Task<Outcome> applySetup();
    QCoro::Task<Outcome> uninstall();
    QCoro::Task<Outcome> launchApp();

    // Ad block by private DNS
    QCoro::Task<> refreshAdState();
    QCoro::Task<Outcome> enableAdBlock();
    QCoro::Task<Outcome> disableAdBlock();

    // Quiz screensaver
    QCoro::Task<> refreshScreensaverState();
    QCoro::Task<Outcome> enableScreensaver();
    QCoro::Task<Outcome> disableScreensaver();

    // Flip clock
    QCoro::Task<Outcome> installTicara();
    QCoro::Task<Outcome> startClockOverlay();
    QCoro::Task<Outcome> stopClockOverlay();
    QCoro::Task<Outcome> setTicaraDream();
    QCoro::Task<> refreshTicaraState();
    QCoro::Task<Outcome> uninstallTicara();

    // Music on the TV. The window supplies the file chooser: it resolves to
    // the chosen files, or none when the parent cancels.
    using MusicChooser = std::function<QCoro::Task<std::optional<QList<QUrl>>>()>;
    void setMusicChooser(MusicChooser chooser) { musicChooser_ = std::move(chooser); }
    static QString musicDir();
    QCoro::Task<Outcome> chooseAndPushMusic();
    QCoro::Task<Outcome> pushMusic(QList<QUrl> urls);
    QCoro::Task<Outcome> playMusic();
    QCoro::Task<Outcome> stopMusic();
    QCoro::Task<Outcome> clearMusic();
    QCoro::Task<> refreshMusicList();

    // AI key, model, balance and question generation
    static QString trialKey();
    QString effectiveKey() const;
    bool usingTrialKey() const;
    void saveCredentials();
    QCoro::Task<> refreshBalance();
    QCoro::Task<Outcome> generate();
    // Stops the question writing while it waits for the AI; nothing changes.
    void cancelGeneration();

    // Agent
    QCoro::Task<> agentSend(std::optional<QString> text = std::nullopt);
    // Stops waiting for the agent service (not an action already on the TV).
    void cancelAgentRequest();
    // Stops waiting for the TV that 连接 (or the start-up) is reaching.
    void cancelConnect();
    static QString agentAPI();
    QStringList installedApps() const;
    QCoro::Task<QString> performAgentAction(QString name, QJsonObject args);

    // Links from the web store
    QCoro::Task<> handleDeepLink(QUrl url);

    // Self-update
    QCoro::Task<> checkForUpdates(bool manual);
    static QString currentVersion();
    static QList<qint64> versionValue(const QString &version);
    QCoro::Task<> performUpdate();
    // Stops a download in progress; nothing is replaced.
    void cancelUpdate();
    // The download's whole-time limit (10 min) and size limit (500 MB); tests shorten them.
    static int &updateDownloadLimitMs();
    static int &updateCheckLimitMs(); // 60 s
    static qint64 &updateDownloadMaxBytes();
    // What the update needs from the running process; tests stand in for it.
    struct UpdateHost {
        std::function<QString()> bundlePath; // the running app's bundle folder; empty when not run from one
        std::function<qint64()> processId;
        std::function<void()> quit;
    };
    void setUpdateHost(UpdateHost host) { updateHost_ = std::move(host); }

    // The window asks the parent before what cannot be undone (removing
    // Brevant, clearing the TV's music); it resolves to the chosen index.
    // Without one, each question takes its unattended answer.
    using Asker = std::function<QCoro::Task<int>(Question)>;
    void setAsker(Asker asker) { asker_ = std::move(asker); }

    // Quiz configuration push
    QCoro::Task<Outcome> pushConfig();
    QCoro::Task<Outcome> clearRemoteConfig();

    // Shows how an operation ended: a failure's text as the alert, a
    // success's as the toast. Returns the outcome for chaining.
    Outcome present(const Outcome &outcome);
    // A short notice over the window; a failure's in the error colour.
    void notify(const QString &text, bool failed);

signals:
    void changed(Field field);
    void startupDone();
    void tvLookedFor();
    void storedKeyAnswered();

private:
    QCoro::Task<> runStartup();
    QCoro::Task<> reconnectLastTv();
    QCoro::Task<> reconnectWhileAway(QString address);
    QCoro::Task<> readAndroidReleaseOnce();
    QCoro::Task<> loadStoredKey();
    QCoro::Task<> readStoredKey();
    QCoro::Task<> storeKey(QString key);
    void warnSecretStoreUnavailable();
    // The session for an operation that needs a TV; without one the alert
    // asks for it.
    std::optional<TvSession> requireSession();
    // Fields read from a session's TV are applied only while that TV is
    // still the chosen one.
    bool stillChosen(const TvSession &tv) const;
    void applyAdState(const TvSession &tv, const AdBlock::State &read);
    void applyScreensaverState(const TvSession &tv, const QuizScreensaver::State &read);
    void applyClockState(const TvSession &tv, const FlipClock::State &read);
    void applyTracks(const TvSession &tv, const QStringList &tracks);
    void applyInstalledVersion(const TvSession &tv, const QString &version);
    // One reading of the chosen TV, applied when it could be read.
    template <typename State>
    QCoro::Task<> refresh(QCoro::Task<TvRead<State>> (*read)(TvSession),
                          void (HelperModel::*apply)(const TvSession &, const State &));
    // One change on the chosen TV: its busy flag (if any) up while it runs,
    // what the TV read back applied, the outcome shown.
    template <typename Change, typename State>
    QCoro::Task<Outcome> change(bool ModelState::*busy, QCoro::Task<Change> (*start)(TvSession),
                                void (HelperModel::*apply)(const TvSession &, const State &));

    QCoro::Task<int> ask(Question question);
    static void abortAll(QNetworkAccessManager &network);
    QCoro::Task<Outcome> reinstallOverConflict(TvSession tv);

    void recordToFile(const QString &kind, const QString &text);
    void recordShown(Field field);

    ModelState state_;
    QNetworkAccessManager network_;
    // Requests the parent can cancel have their own managers, so cancelling
    // aborts them and nothing else.
    QNetworkAccessManager generationNetwork_;
    QNetworkAccessManager agentNetwork_;
    bool generationCancelled_ = false;
    bool agentCancelled_ = false;
    std::unique_ptr<RunLogFile> runLog_;
    QString trialKey_;      // kept out of the run log file
    QUuid lastRecordedChat_;
    std::shared_ptr<TvPort> port_;
    std::shared_ptr<StopSwitch> connectStop_; // the connect running now
    bool secretStoreWarned_ = false;
    bool storedKeyPending_ = false;
    quint64 keySaves_ = 0; // saveCredentials() calls so far
    MusicChooser musicChooser_;
    Asker asker_;
    UpdateHost updateHost_;
    QPointer<QNetworkReply> download_;
    bool updateCancelled_ = false;
    QTimer *ticker_ = nullptr;
    bool startupFinished_ = false;
    bool startupBegun_ = false;
    bool tvLookedFor_ = false;
    // Device checks, connects and disconnects each take a number when they
    // start; a check's answer counts only if nothing started after it.
    quint64 deviceGeneration_ = 0;
    std::optional<QString> connectedSerial_; // the address this run connected to last
    std::optional<QString> androidReleaseOf_; // the TV whose Android version is shown
    bool reconnecting_ = false;              // a check is making the parent's TV's connection again
    bool reconnectWarned_ = false;           // … and has said once that it could not
};
