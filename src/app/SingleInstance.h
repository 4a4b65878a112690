#pragma once
#include <QLocalServer>
#include <QObject>
#include <QUrl>

// One Quorrel per user: a second launch hands its link (if any) to the
// running instance over a local socket and exits.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject *parent = nullptr);
    // True when another instance took the message; this process should exit.
    bool handOver(const QString &message);
    // Starts listening for later launches.
    bool listen();
    static QString serverName();

signals:
    void messageReceived(const QString &message);

private:
    QLocalServer server_;
};
