#pragma once
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

// Talks to an avahi-daemon over D-Bus the plain way and keeps every signal
// its browsers and resolvers send, with the time it came: what the daemon
// really does, for the test to hold the browser's assumptions against.
class AvahiProbe : public QObject {
    Q_OBJECT
public:
    struct Heard {
        QString path;
        QString member;
        QList<QVariant> args;
        qint64 at = 0; // ms since the probe started
    };
    // The outcome of one ResolveService call.
    struct Resolve {
        QString name;
        qint64 startedAt = 0;
        qint64 endedAt = -1; // -1 while it runs
        QString error;       // the D-Bus error's name; empty when resolved
        QString address;
        quint16 port = 0;
    };

    explicit AvahiProbe(const QString &address);
    ~AvahiProbe() override;
    bool connected() const { return bus_.isConnected(); }
    qint64 now() const { return clock_.elapsed(); }

    // ServiceBrowserNew on every interface, IPv4, for `type`: the browser's
    // path (empty when refused); *repliedAt: when the reply came.
    QString browse(const QString &type, qint64 *repliedAt = nullptr);
    // ServiceResolverNew for one service: the resolver's path.
    QString resolver(const QString &name, const QString &type);
    // Server.ResolveService, started now; its outcome fills resolves()[index].
    int startResolve(const QString &name, const QString &type);
    const QList<Resolve> &resolves() const { return resolves_; }
    bool resolvesDone() const;

    QList<Heard> from(const QString &path, const QString &member = QString()) const;
    // Runs the event loop until `path` has sent `member`: when it came, or -1 after limitMs.
    qint64 waitFor(const QString &path, const QString &member, int limitMs);
    void free(const QString &path, const QString &interface);

private slots:
    void heard(const QDBusMessage &message);

private:
    QString name_;
    QDBusConnection bus_;
    QElapsedTimer clock_;
    QList<Heard> heard_;
    QList<Resolve> resolves_;
};
