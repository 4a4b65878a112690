#pragma once
#include <QHostAddress>
#include <QObject>
#include <memory>

#include "PairingServer.h"
#include "TlsServer.h"
#include "TvState.h"

namespace TvSim {

class AdbDevice;

// Android 11+'s 无线调试 (wireless debugging), the only way into TVs on
// Android TV 14: a connect port, new and random each time it comes on, where
// adb runs inside TLS for computers the TV has paired with; and the "pair
// with code" screen, with its six-digit code and a pairing port of its own.
// The screen closes after one pairing, and after 20 failed connections.
class WirelessDebugging : public QObject {
    Q_OBJECT
public:
    WirelessDebugging(TvState &tv, AdbDevice &device, QHostAddress address, QObject *parent = nullptr);

    // On: listens on a new connect port. Off (and at every reboot): both
    // ports closed, every connection cut; the paired keys stay.
    bool setOn(bool on);
    bool isOn() const { return on_; }
    // The pairing screen. Opening it shows a new code on a new pairing port;
    // it needs wireless debugging on.
    bool setPairing(bool on);
    bool pairingOpen() const { return pairing_.isOpen(); }
    void setCode(const QString &code);
    // Cuts the connections of computers whose keys the TV no longer has.
    void keysForgotten();

    QHostAddress address() const { return address_; }
    quint16 connectPort() const;
    quint16 pairingPort() const { return pairing_.port(); }
    QString code() const { return code_; }
    QString guid() const { return guid_; }
    QString error() const { return error_; }
    int pairings() const { return pairings_; }
    int failures() const { return failures_; }

    static constexpr int kFailuresAllowed = 20;

signals:
    void changed(); // a port, the code or the screen changed
    void paired(const QString &publicKey);
    void pairingFailed(const QString &reason);

private:
    void onPaired(const QByteArray &publicKey);
    void onFailed(const QString &reason);

    TvState &tv_;
    AdbDevice &device_;
    QHostAddress address_;
    PairingServer pairing_;
    std::shared_ptr<TlsIdentity> identity_;
    QString guid_;
    QString code_;
    QString error_;
    bool on_ = false;
    int failures_ = 0; // since the screen opened
    int pairings_ = 0;
};

}
