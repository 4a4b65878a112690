#pragma once
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <memory>

#include "TlsServer.h"

namespace TvSim {

class PairingSession;

// The port of the TV's "pair with code" screen, as adbd serves it: TLS 1.3
// (any client certificate), then SPAKE2 over the six-digit code bound to the
// TLS keying material, then, encrypted with the key both sides now share, the
// computer's adbkey.pub for the TV's guid. A wrong code makes the decryption
// fail and the TV closes the connection.
class PairingServer : public QObject {
    Q_OBJECT
public:
    explicit PairingServer(QObject *parent = nullptr);
    ~PairingServer() override;

    // Listens on a new free port of `address`.
    bool open(const QHostAddress &address, std::shared_ptr<TlsIdentity> identity, const QByteArray &code,
              const QByteArray &guid);
    void setCode(const QByteArray &code) { code_ = code; } // for connections that start from now on
    // Stops listening and cuts every pairing under way, except one that
    // already succeeded and is saying goodbye.
    void close();
    bool isOpen() const { return server_.isListening(); }
    quint16 port() const { return server_.isListening() ? server_.serverPort() : 0; }

    static constexpr int kMaxAtOnce = 10; // more connections at once are closed as they come

signals:
    void paired(const QByteArray &publicKey); // the computer's adbkey.pub line
    void failed(const QString &reason);       // a connection that ended without pairing

private:
    QTcpServer server_;
    std::shared_ptr<TlsIdentity> identity_;
    QByteArray code_;
    QByteArray guid_;
    QList<QPointer<PairingSession>> sessions_;
};

}
