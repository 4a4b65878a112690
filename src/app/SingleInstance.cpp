#include "SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QtEndian>
#include <unistd.h>

namespace {

// A message as it travels: its length in bytes (4, big-endian), then its
// UTF-8 text, so that no character in a link (a line break) can split it.
constexpr qint64 kMaxMessageBytes = 64 * 1024;

QByteArray framed(const QString &message)
{
    const QByteArray text = message.toUtf8();
    QByteArray out(4, '\0');
    qToBigEndian(quint32(text.size()), out.data());
    return out + text;
}

}

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent)
{
    QObject::connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessages(socket); });
        }
    });
}

void SingleInstance::readMessages(QLocalSocket *socket)
{
    QByteArray buffered = socket->property("pending").toByteArray() + socket->readAll();
    while (buffered.size() >= 4) {
        const quint32 length = qFromBigEndian<quint32>(buffered.constData());
        if (length > kMaxMessageBytes) { // not one of ours
            socket->abort();
            return;
        }
        if (buffered.size() < 4 + qsizetype(length))
            break;
        emit messageReceived(QString::fromUtf8(buffered.mid(4, length)));
        buffered.remove(0, 4 + length);
    }
    socket->setProperty("pending", buffered);
}

QString SingleInstance::serverName()
{
    // The user's private runtime folder where there is one; the socket is then
    // out of every other user's reach.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(QStringLiteral("quorrel.sock"));
    return QDir::temp().filePath(QStringLiteral("quorrel-%1").arg(::getuid()));
}

bool SingleInstance::handOver(const QString &message)
{
    // Runs once at start-up, before any window: a local socket answers at once
    // when an instance is listening and fails at once when none is.
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(500))
        return false;
    socket.write(framed(message));
    socket.flush();
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::claim(const QString &message)
{
    // No socket options: with them Qt binds elsewhere and renames the socket
    // over any existing one, so two launches could both "win".
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Listening first: only one of two launches can own the name.
        if (listenHere())
            return true;
        if (handOver(message))
            return false;
        // Taken but nobody answers: a socket left behind by a crashed instance.
        QLocalServer::removeServer(serverName());
    }
    return listenHere();
}

bool SingleInstance::listenHere()
{
    if (!server_.listen(serverName()))
        return false;
    QFile::setPermissions(server_.fullServerName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

bool SingleInstance::listen()
{
    QLocalServer::removeServer(serverName()); // a socket left behind by a crashed instance
    return listenHere();
}
