#include "SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <unistd.h>

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent)
{
    QObject::connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                while (socket->canReadLine())
                    emit messageReceived(QString::fromUtf8(socket->readLine()).trimmed());
            });
        }
    });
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
    socket.write(message.toUtf8() + '\n');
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
