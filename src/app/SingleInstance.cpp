#include "SingleInstance.h"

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

QString SingleInstance::serverName() { return QStringLiteral("quorrel-%1").arg(::getuid()); }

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

bool SingleInstance::listen()
{
    QLocalServer::removeServer(serverName()); // a socket left behind by a crashed instance
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    return server_.listen(serverName());
}
