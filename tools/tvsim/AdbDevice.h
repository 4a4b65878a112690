#pragma once
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <functional>
#include <map>
#include <memory>

#include "AdbWire.h"
#include "TlsServer.h"
#include "TvState.h"

class QTcpSocket;

namespace TvSim {

class AdbConnection;

// One open service stream. A service reads the host's bytes through
// onHostData() and answers through write() and finish().
class Service : public QObject {
public:
    ~Service() override = default;
    virtual void start() {}
    virtual void onHostData(const QByteArray &data) { Q_UNUSED(data); }

    void write(const QByteArray &data);
    void finish(); // close once everything written has been acknowledged

    AdbConnection *connection = nullptr;
    quint32 localId = 0;
    quint32 remoteId = 0;
};

// The device side of one adb transport over TCP. With a TLS identity (the
// wireless debugging port) the host's CNXN is answered with STLS, and once
// both sides have said it every packet runs inside TLS, the client's
// certificate holding a key the TV paired with.
class AdbConnection : public QObject {
    Q_OBJECT
public:
    AdbConnection(QTcpSocket *socket, TvState &tv, const QString &features, bool requireAuth, bool silent,
                  std::shared_ptr<TlsIdentity> tls, QObject *parent);
    void writeStream(Service *service, const QByteArray &data);
    void finishStream(Service *service);
    TvState &tv() { return tv_; }
    void drop();

    // The parent's answer to the "allow USB debugging?" prompt for this connection's key.
    void allow(); // allowed for good: the TV remembers the key and the connection goes through
    void deny();  // the parent refused: it stays unauthorized, and is not asked again

signals:
    void askingToAllow(); // the host offered a key the TV does not know
    void helloBeforeStls(); // dropped: the host's TLS hello overtook its STLS

private:
    struct StreamState {
        std::unique_ptr<Service> service;
        QByteArray pending;
        bool awaitingOkay = false;
        bool closing = false;
    };

    void onReadyRead();
    void receive(QByteArray bytes);
    void startTls();
    void handle(const AdbWire::Packet &packet);
    void open(const AdbWire::Packet &packet);
    void pump(quint32 localId);
    void sendAuthToken();
    void sendConnect();
    void onAuth(const AdbWire::Packet &packet);
    void send(quint32 command, quint32 arg0, quint32 arg1, const QByteArray &data = {});
    void sendRaw(const QByteArray &bytes);
    bool pairedKey(const QByteArray &modulus) const;

    QTcpSocket *socket_;
    TvState &tv_;
    QString features_;
    bool requireAuth_;
    bool silent_;
    QByteArray token_;      // the last token sent to be signed
    QByteArray offeredKey_; // the key shown in the prompt
    bool answered_ = false; // the prompt was answered
    QByteArray inbox_;
    quint32 maxData_ = 1024 * 1024;
    quint32 nextId_ = 1;
    std::map<quint32, StreamState> streams_;
    std::shared_ptr<TlsIdentity> identity_; // null: the classic port, no TLS
    std::unique_ptr<TlsSession> tls_;       // once both sides said STLS
    bool stlsSent_ = false;
    bool tlsNext_ = false; // the packet just handled was the host's STLS
};

// Listens on a loopback port and answers the real adb client as a TV would.
class AdbDevice : public QObject {
    Q_OBJECT
public:
    explicit AdbDevice(TvState &tv, QObject *parent = nullptr);
    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const { return port_; }
    QHostAddress address() const { return address_; }
    void setFeatures(const QString &features) { features_ = features; }
    void setRequireAuth(bool on) { requireAuth_ = on; }
    void setSilent(bool on) { silent_ = on; }
    // Wireless debugging's port: TLS with this certificate (null: classic adb).
    void setTls(std::shared_ptr<TlsIdentity> identity) { tls_ = std::move(identity); }
    // Listens again on a new free port, as wireless debugging does each time it comes on.
    bool relisten(const QHostAddress &address);
    // Cuts every connection; the port stays open.
    void dropAll();
    // Off the network: every connection is cut and nothing is accepted.
    void setOnline(bool online);
    bool online() const { return server_.isListening(); }
    // Connections dropped because the host's TLS hello came before its STLS
    // (adb 34 races the two; real TVs drop them the same way).
    int helloBeforeStls() const { return helloBeforeStls_; }

    // The authorisation prompt: shown while a host waits with a key the TV
    // does not know. Allowing remembers the key ("always allow from this
    // computer"). Both answer every prompt on screen and return how many.
    bool prompting() const;
    int allowPrompt();
    int denyPrompt();

private:
    QList<QPointer<AdbConnection>> takePrompts();

    TvState &tv_;
    QTcpServer server_;
    QHostAddress address_;
    quint16 port_ = 0;
    QString features_;
    bool requireAuth_ = false;
    bool silent_ = false;
    std::shared_ptr<TlsIdentity> tls_;
    int helloBeforeStls_ = 0;
    QList<QPointer<AdbConnection>> prompts_;
};

inline constexpr const char *kAndroid9Features = "shell_v2,cmd,stat_v2,ls_v2,fixed_push_mkdir,fixed_push_symlink_timestamp";
inline constexpr const char *kAndroid10Features =
    "shell_v2,cmd,stat_v2,ls_v2,fixed_push_mkdir,fixed_push_symlink_timestamp,apex,abb,abb_exec";

}
