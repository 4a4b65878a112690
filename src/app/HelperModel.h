#pragma once
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <QCoroTask>
#include <optional>

#include "ModelState.h"
#include "tvlink/CmdResult.h"

// The one state-and-controller object of the app. It owns every value the
// window shows (read through state(), announced through changed()) and every
// operation that changes them. All of it lives on the main thread; operations
// are coroutines that give the thread up only while a child process or a
// network transfer runs.
class HelperModel : public QObject {
    Q_OBJECT
public:
    explicit HelperModel(QObject *parent = nullptr);
    ~HelperModel() override;

    const ModelState &state() const { return state_; }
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

    // Run log
    void log(LogKind kind, const QString &text);
    void clearLogs();

    // Command runner and adb access
    static QCoro::Task<CmdResult> exec(QString path, QStringList args, double timeout = 60);
    static QString resources();
    static std::optional<QString> adbPath();
    static std::optional<QString> apkPath();
    static std::optional<QString> ticaraAPKPath();
    QCoro::Task<CmdResult> adb(QStringList args, double timeout = 60, bool show = true);
    QCoro::Task<CmdResult> shell(QString cmd, double timeout = 25);
    QStringList target(const QStringList &args) const;

    // Device connection and discovery
    QCoro::Task<> connect();
    QCoro::Task<> scan();
    QCoro::Task<> disconnect();
    QCoro::Task<> refreshDevice(bool quiet);
    QCoro::Task<> detectVersion();
    QCoro::Task<> refreshAllStates();

    // Brevant install and setup
    QCoro::Task<> install();
    QCoro::Task<> installAll();
    QCoro::Task<> applySetup();
    QCoro::Task<> uninstall();
    QCoro::Task<> launchApp();

    // Ad block by private DNS
    QCoro::Task<> refreshAdState();
    QCoro::Task<> enableAdBlock();
    QCoro::Task<> disableAdBlock();

    // Quiz screensaver
    QCoro::Task<> refreshScreensaverState();
    QCoro::Task<> enableScreensaver();
    QCoro::Task<> disableScreensaver();

    // Flip clock
    QCoro::Task<> installTicara();
    QCoro::Task<> startClockOverlay();
    QCoro::Task<> stopClockOverlay();
    QCoro::Task<> setTicaraDream();
    QCoro::Task<> refreshTicaraState();
    QCoro::Task<> uninstallTicara();

    // Music on the TV. The window supplies the file chooser: it resolves to
    // the chosen files, or none when the parent cancels.
    using MusicChooser = std::function<QCoro::Task<std::optional<QList<QUrl>>>()>;
    void setMusicChooser(MusicChooser chooser) { musicChooser_ = std::move(chooser); }
    static QString musicDir();
    QCoro::Task<> chooseAndPushMusic();
    QCoro::Task<> pushMusic(QList<QUrl> urls);
    QCoro::Task<> playMusic();
    QCoro::Task<> stopMusic();
    QCoro::Task<> clearMusic();
    QCoro::Task<> refreshMusicList();

    // AI key, model, balance and question generation
    static QString trialKey();
    QString effectiveKey() const;
    bool usingTrialKey() const;
    void saveCredentials();
    QCoro::Task<> refreshBalance();
    QCoro::Task<> generate();

    // Agent
    QCoro::Task<> agentSend(std::optional<QString> text = std::nullopt);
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
    // What the update needs from the running process; tests stand in for it.
    struct UpdateHost {
        std::function<QString()> bundlePath; // the running app's bundle folder; empty when not run from one
        std::function<qint64()> processId;
        std::function<void()> quit;
    };
    void setUpdateHost(UpdateHost host) { updateHost_ = std::move(host); }

    // Quiz configuration push
    QCoro::Task<> pushConfig();
    QCoro::Task<> clearRemoteConfig();

signals:
    void changed(Field field);
    void startupDone();

private:
    QCoro::Task<> runStartup();
    QCoro::Task<> loadStoredKey();
    QCoro::Task<> storeKey(QString key);
    void warnSecretStoreUnavailable();
    struct PackageVersionRead {
        std::optional<QString> version; // none: the TV reports no copy
        bool answered = false;          // the TV was reached and the lookup ran
    };
    // The version name that `dumpsys package` reports for an app on the TV.
    QCoro::Task<PackageVersionRead> readPackageVersion(QString package);
    bool requireDevice();

    ModelState state_;
    QNetworkAccessManager network_;
    bool secretStoreWarned_ = false;
    MusicChooser musicChooser_;
    quint64 generations_ = 0; // configurations produced so far
    UpdateHost updateHost_;
    QTimer *ticker_ = nullptr;
    bool startupFinished_ = false;
};
