#include "AdbDevice.h"

#include <QRandomGenerator>
#include <algorithm>
#include <utility>
#include <QTcpSocket>

#include "AdbKey.h"
#include "Services.h"

namespace TvSim {

using namespace AdbWire;

void Service::write(const QByteArray &data)
{
    if (connection)
        connection->writeStream(this, data);
}

void Service::finish()
{
    if (connection)
        connection->finishStream(this);
}

AdbConnection::AdbConnection(QTcpSocket *socket, TvState &tv, const QString &features, bool requireAuth,
                             bool silent, std::shared_ptr<TlsIdentity> tls, QObject *parent)
    : QObject(parent), socket_(socket), tv_(tv), features_(features), requireAuth_(requireAuth), silent_(silent),
      identity_(std::move(tls))
{
    socket_->setParent(this);
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QObject::connect(socket_, &QTcpSocket::readyRead, this, &AdbConnection::onReadyRead);
    QObject::connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
}

void AdbConnection::drop()
{
    streams_.clear();
    socket_->abort();
    deleteLater();
}

void AdbConnection::send(quint32 command, quint32 arg0, quint32 arg1, const QByteArray &data)
{
    const QByteArray bytes = encode(Packet{command, arg0, arg1, data});
    if (!tls_) {
        socket_->write(bytes);
        return;
    }
    tls_->write(bytes);
    sendRaw(tls_->takeOutput());
}

void AdbConnection::sendRaw(const QByteArray &bytes)
{
    if (!bytes.isEmpty())
        socket_->write(bytes);
}

bool AdbConnection::pairedKey(const QByteArray &modulus) const
{
    return std::any_of(tv_.adbKeys.cbegin(), tv_.adbKeys.cend(),
                       [&](const QByteArray &key) { return AdbKey::modulus(key) == modulus; });
}

void AdbConnection::sendAuthToken()
{
    token_ = QByteArray(20, '\0');
    for (char &c : token_)
        c = char(QRandomGenerator::global()->bounded(256));
    send(AUTH, 1, 0, token_);
}

void AdbConnection::sendConnect()
{
    const QString banner = QStringLiteral("device::ro.product.name=%1;ro.product.model=%2;ro.product.device=%3;features=%4")
                               .arg(tv_.product, tv_.model, tv_.device, features_);
    send(CNXN, kVersion, 1024 * 1024, banner.toUtf8());
}

// AUTH from the host: a signature of the token (type 2), which passes when a
// key the TV remembers made it, else a fresh token so that the host tries its
// next key; or, out of keys, its public key (type 3), which puts the prompt
// on the screen.
void AdbConnection::onAuth(const Packet &packet)
{
    if (packet.arg0 == 2) {
        for (const QByteArray &key : std::as_const(tv_.adbKeys)) {
            if (AdbKey::verify(key, token_, packet.data)) {
                sendConnect();
                return;
            }
        }
        sendAuthToken();
    } else if (packet.arg0 == 3 && offeredKey_.isEmpty() && !answered_) {
        offeredKey_ = AdbKey::keyText(packet.data);
        emit askingToAllow();
    }
}

void AdbConnection::allow()
{
    answered_ = true;
    tv_.adbKeys.insert(offeredKey_);
    sendConnect();
}

void AdbConnection::deny() { answered_ = true; }

void AdbConnection::onReadyRead() { receive(socket_->readAll()); }

void AdbConnection::receive(QByteArray bytes)
{
    if (tls_) {
        const bool wasEstablished = tls_->established();
        const bool ok = tls_->feed(bytes);
        sendRaw(tls_->takeOutput()); // the handshake's answers, or the alert
        if (!ok) {
            socket_->disconnectFromHost(); // after the alert has gone out
            return;
        }
        if (!wasEstablished && tls_->established())
            sendConnect(); // inside TLS the TV speaks first
        bytes = tls_->takePlain();
    }
    inbox_.append(bytes);
    bool bad = false;
    while (auto packet = takePacket(inbox_, bad)) {
        handle(*packet);
        if (std::exchange(tlsNext_, false)) {
            startTls();
            receive(std::exchange(inbox_, {})); // what followed STLS is already TLS
            return;
        }
    }
    // Bytes that are no packet: on the wireless port also a TLS hello that
    // overtook the host's own STLS, which real TVs drop the same way.
    if (bad) {
        if (stlsSent_ && !tls_)
            emit helloBeforeStls();
        drop();
    }
}

void AdbConnection::startTls()
{
    tls_ = std::make_unique<TlsSession>(identity_, [this](const QByteArray &modulus) { return pairedKey(modulus); });
}

void AdbConnection::handle(const Packet &packet)
{
    switch (packet.command) {
    case CNXN: {
        if (silent_)
            return;
        streams_.clear();
        maxData_ = std::min<quint32>(packet.arg1, 1024 * 1024);
        if (identity_) {
            if (!tls_ && !std::exchange(stlsSent_, true))
                send(STLS, kStlsVersion, 0);
            return;
        }
        if (requireAuth_)
            sendAuthToken();
        else
            sendConnect();
        return;
    }
    case AUTH:
        onAuth(packet);
        return;
    case STLS:
        if (identity_ && stlsSent_ && !tls_)
            tlsNext_ = true;
        return;
    case OPEN:
        open(packet);
        return;
    case OKAY: {
        const auto it = streams_.find(packet.arg1);
        if (it == streams_.end())
            return;
        if (it->second.service->remoteId == 0)
            it->second.service->remoteId = packet.arg0;
        it->second.awaitingOkay = false;
        pump(packet.arg1);
        return;
    }
    case WRTE: {
        const auto it = streams_.find(packet.arg1);
        if (it == streams_.end())
            return;
        send(OKAY, packet.arg1, packet.arg0);
        it->second.service->onHostData(packet.data);
        return;
    }
    case CLSE:
        streams_.erase(packet.arg1); // the host went away; late packets are ignored
        return;
    default:
        return;
    }
}

void AdbConnection::open(const Packet &packet)
{
    auto service = makeService(packet.data, tv_);
    if (!service) {
        send(CLSE, 0, packet.arg0);
        return;
    }
    const quint32 id = nextId_++;
    service->connection = this;
    service->localId = id;
    service->remoteId = packet.arg0;
    Service *raw = service.get();
    streams_[id].service = std::move(service);
    send(OKAY, id, packet.arg0);
    raw->start();
}

void AdbConnection::writeStream(Service *service, const QByteArray &data)
{
    const auto it = streams_.find(service->localId);
    if (it == streams_.end())
        return;
    it->second.pending.append(data);
    pump(service->localId);
}

void AdbConnection::finishStream(Service *service)
{
    const auto it = streams_.find(service->localId);
    if (it == streams_.end())
        return;
    it->second.closing = true;
    pump(service->localId);
}

// Sends the next piece of a stream's output: one WRTE in flight at a time,
// and the close once everything has been acknowledged.
void AdbConnection::pump(quint32 localId)
{
    const auto it = streams_.find(localId);
    if (it == streams_.end() || it->second.awaitingOkay)
        return;
    StreamState &stream = it->second;
    const quint32 remoteId = stream.service->remoteId;
    if (!stream.pending.isEmpty()) {
        const qsizetype n = std::min<qsizetype>(stream.pending.size(), maxData_);
        send(WRTE, localId, remoteId, stream.pending.left(n));
        stream.pending.remove(0, n);
        stream.awaitingOkay = true;
        return;
    }
    if (stream.closing) {
        send(CLSE, localId, remoteId);
        // The service may be the caller; let it unwind before it is destroyed.
        stream.service.release()->deleteLater();
        streams_.erase(it);
    }
}

AdbDevice::AdbDevice(TvState &tv, QObject *parent)
    : QObject(parent), tv_(tv), features_(QString::fromLatin1(kAndroid9Features))
{
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            auto *connection = new AdbConnection(socket, tv_, features_, requireAuth_, silent_, tls_, this);
            QObject::connect(connection, &AdbConnection::askingToAllow, this,
                             [this, connection] { prompts_.append(connection); });
            QObject::connect(connection, &AdbConnection::helloBeforeStls, this, [this] { ++helloBeforeStls_; });
        }
    });
}

QList<QPointer<AdbConnection>> AdbDevice::takePrompts()
{
    QList<QPointer<AdbConnection>> live;
    for (const QPointer<AdbConnection> &c : std::exchange(prompts_, {}))
        if (c)
            live.append(c);
    return live;
}

bool AdbDevice::prompting() const
{
    return std::any_of(prompts_.cbegin(), prompts_.cend(), [](const QPointer<AdbConnection> &c) { return !c.isNull(); });
}

int AdbDevice::allowPrompt()
{
    const auto prompts = takePrompts();
    for (const QPointer<AdbConnection> &c : prompts)
        c->allow();
    return int(prompts.size());
}

int AdbDevice::denyPrompt()
{
    const auto prompts = takePrompts();
    for (const QPointer<AdbConnection> &c : prompts)
        c->deny();
    return int(prompts.size());
}

bool AdbDevice::listen(const QHostAddress &address, quint16 port)
{
    if (!server_.listen(address, port))
        return false;
    address_ = address;
    port_ = server_.serverPort();
    return true;
}

bool AdbDevice::relisten(const QHostAddress &address)
{
    setOnline(false);
    return listen(address, 0);
}

void AdbDevice::dropAll()
{
    for (AdbConnection *connection : findChildren<AdbConnection *>(Qt::FindDirectChildrenOnly))
        connection->drop();
}

void AdbDevice::setOnline(bool online)
{
    if (online == server_.isListening())
        return;
    if (!online) {
        server_.close();
        dropAll();
        return;
    }
    server_.listen(address_, port_);
}

}
