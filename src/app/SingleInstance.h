#pragma once
#include <QLocalServer>
#include <QObject>
#include <QUrl>

class QLocalSocket;

// One Quorrel per user: a second launch hands its link (if any) to the
// running instance over a local socket and exits.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject *parent = nullptr);
    // Becomes the one instance, or hands `message` to the one that is: true
    // when this process should go on. Two launches at the same moment end
    // with one instance and both messages delivered.
    bool claim(const QString &message);
    // True when another instance took the message; this process should exit.
    bool handOver(const QString &message);
    // Starts listening for later launches, clearing a socket left by a crash.
    bool listen();
    static QString serverName();

signals:
    void messageReceived(const QString &message);

private:
    void readMessages(QLocalSocket *socket);
    bool listenHere();
    QLocalServer server_;
};
