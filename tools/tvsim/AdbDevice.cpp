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
                             bool silent, QObject *parent)
    : QObject(parent), socket_(socket), tv_(tv), features_(features), requireAuth_(requireAuth), silent_(silent)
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
    socket_->write(encode(Packet{command, arg0, arg1, data}));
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

void AdbConnection::onReadyRead()
{
    inbox_.append(socket_->readAll());
    bool bad = false;
    while (auto packet = takePacket(inbox_, bad))
        handle(*packet);
    if (bad)
        drop();
}

void AdbConnection::handle(const Packet &packet)
{
    switch (packet.command) {
    case CNXN: {
        if (silent_)
            return;
        streams_.clear();
        maxData_ = std::min<quint32>(packet.arg1, 1024 * 1024);
        if (requireAuth_)
            sendAuthToken();
        else
            sendConnect();
        return;
    }
    case AUTH:
        onAuth(packet);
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
            auto *connection = new AdbConnection(socket, tv_, features_, requireAuth_, silent_, this);
            QObject::connect(connection, &AdbConnection::askingToAllow, this,
                             [this, connection] { prompts_.append(connection); });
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

void AdbDevice::setOnline(bool online)
{
    if (online == server_.isListening())
        return;
    if (!online) {
        server_.close();
        for (AdbConnection *connection : findChildren<AdbConnection *>(Qt::FindDirectChildrenOnly))
            connection->drop();
        return;
    }
    server_.listen(address_, port_);
}

}
