#pragma once
#include <QJsonObject>
#include <QObject>
#include <optional>

#include "AdbDevice.h"
#include "ApkFile.h"
#include "TvState.h"
#include "WirelessDebugging.h"

namespace TvSim {

// A whole simulated Android TV: its state, and the adb device that Debian's
// real adb client connects to on 127.0.0.1. Tests drive it in-process.
class SimulatedTv : public QObject {
    Q_OBJECT
public:
    struct Options {
        QHostAddress address = QHostAddress::LocalHost; // any loopback address
        quint16 port = 0; // 0: any free port
        QString model = QStringLiteral("Mi_TV_4A");
        int sdk = 30;
        bool android10Install = false; // offer apex, abb and abb_exec (Android 10+: install through abb_exec)
        bool requireAuth = false;      // ask "allow USB debugging?" of a computer the TV does not know
        bool secondLauncher = false;   // another launcher installed, none preferred: HOME answers with the chooser
        QString launcher = QString::fromLatin1(kTvLauncher); // the TV's own home screen
        bool refuseSetHome = false;    // set-home-activity answers "Error: Failed to set default home."
        QString defaultScreensaver{};  // secure screensaver_default_component, the one Google TV shows; empty: unset
        Latency latency{};             // how long answers take; none by default
        // Android 11+ wireless debugging in place of the classic port: on from
        // the start, with the pairing screen open (see WirelessDebugging).
        bool wireless = false;

        // A Google-TV-like TV of that Android version: "android12" or "android14".
        static std::optional<Options> profile(const QString &name);
    };

    explicit SimulatedTv(const Options &options, QObject *parent = nullptr);
    explicit SimulatedTv(QObject *parent = nullptr) : SimulatedTv(Options{}, parent) {}

    bool start();
    // The port adb connects to: the classic one, or wireless debugging's connect port.
    quint16 port() const { return device_.port(); }
    QString address() const { return device_.address().toString(); }
    QString serial() const { return QStringLiteral("%1:%2").arg(address()).arg(port()); }

    TvState &state() { return state_; }
    QJsonObject stateJson() const { return state_.toJson(); }
    // Applies a state document of the form toJson() writes (settings,
    // properties, packages); other keys are ignored.
    void loadState(const QJsonObject &document);

    AdbDevice &device() { return device_; }
    void setOnline(bool online) { device_.setOnline(online); }
    void setRequireAuth(bool on) { device_.setRequireAuth(on); }
    void setSilent(bool on) { device_.setSilent(on); }
    void install(const Package &package) { state_.packages.insert(package.name, package); }

    // The parent at the "allow USB debugging?" prompt (see AdbDevice).
    bool prompting() const { return device_.prompting(); }
    int allow() { return device_.allowPrompt(); }
    int deny() { return device_.denyPrompt(); }

    // A second launcher beside the TV's own (on), or none (off).
    void setSecondLauncher(bool on);

    // The TV forgets every computer it allowed or paired with; over wireless
    // debugging their connections are cut as well.
    void revoke();

    // Wireless debugging (Options::wireless); all false or 0 on a classic TV.
    bool isWireless() const { return wireless_ != nullptr; }
    bool wirelessOn() const { return wireless_ && wireless_->isOn(); }
    bool setWireless(bool on);     // off: both ports closed; on: a new connect port
    bool setPairing(bool on);      // the "pair with code" screen; on: a new code and pairing port
    void setPairingCode(const QString &code);
    bool pairingOpen() const { return wireless_ && wireless_->pairingOpen(); }
    // Wireless debugging off, as every reboot leaves it (paired keys kept); a
    // classic TV only cuts its connections.
    void reboot();
    quint16 pairingPort() const { return wireless_ ? wireless_->pairingPort() : 0; }
    quint16 connectPort() const { return wireless_ ? wireless_->connectPort() : 0; }
    QString pairingCode() const { return wireless_ ? wireless_->code() : QString(); }
    QString guid() const { return wireless_ ? wireless_->guid() : QString(); }
    WirelessDebugging *wireless() { return wireless_; }
    int helloBeforeStls() const { return device_.helloBeforeStls(); } // see AdbDevice
    QString lastError() const { return wireless_ ? wireless_->error() : QString(); }

    static Package brevant(const QString &versionName = QStringLiteral("6.2"), qint64 versionCode = 62,
                           const QString &signer = QStringLiteral("brevant-release"));
    static Package ticaraClock(const QString &versionName = QStringLiteral("1.4"), qint64 versionCode = 14);
    static Package secondLauncher();

signals:
    void wirelessChanged(); // a port, the code or the pairing screen changed

private:
    TvState state_;
    AdbDevice device_;
    WirelessDebugging *wireless_ = nullptr;
    QHostAddress requestedAddress_;
    quint16 requestedPort_;
};

}
