#pragma once
#include <QCoroTask>
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <map>
#include <optional>

#include "FoundTvs.h"

class QDBusError;
class QDBusMessage;
class QDBusPendingCallWatcher;

// The connection to the bus Avahi is on. Qt's shared systemBus() stays dead
// for good once the bus restarted; this one is made again instead.
namespace AvahiBus {

// The live connection to the bus busAddress() names: the one made before, or
// a new one when that one died (or the address changed).
QDBusConnection connection();
// Whether a call failed because the bus went away (the connection is
// forgotten then: the next connection() makes a new one).
bool diedOn(const QDBusError &error, const QDBusConnection &used);

}

// Browsers of some service types on one connection, each service heard
// resolved once however many interfaces and protocols report it, side by
// side, the TVs' own types first. Withdrawn services are dropped. What it
// holds is bounded (a flood of announcements costs at most kMostServices
// names, and kMostPerAddress resolved services of one address).
class AvahiBrowsing : public QObject {
    Q_OBJECT
public:
    static constexpr int kMostServices = 4096;
    // Resolves waiting at once, for the whole process: the bus takes 128 calls
    // waiting on a connection. A scan's resolves (which outlive it by up to
    // Avahi's 5 s) leave room for a watch's, so that a TV coming back is
    // heard at once however many names the last scans could not resolve.
    static constexpr int kMostResolving = 96;
    static constexpr int kMostResolvingWatched = 124;
    // Resolved services kept per address (the TVs' own are resolved first).
    static constexpr int kMostPerAddress = 16;

    explicit AvahiBrowsing(QStringList types, QObject *parent = nullptr);
    ~AvahiBrowsing() override;

    // A watch's browsing: its resolves may use the room scans leave.
    void watching() { mostWaiting_ = kMostResolvingWatched; }
    // Makes one browser per type: false when no Avahi answers.
    QCoro::Task<bool> start();
    // Frees the browsers; nothing is reported after.
    void finish();
    bool alive() const;

    // What is resolved and not withdrawn, in the order resolved.
    QList<FoundTvs::Announcement> resolved() const { return found_; }
    // From when on nothing more is to be expected: `grace` after every
    // browser's AllForNow, once each resolve under way has had `resolveFloor`
    // (monotonic ms); none while a browser has still more to tell.
    std::optional<qint64> quietFrom(std::chrono::milliseconds grace, std::chrono::milliseconds resolveFloor) const;
    // Services heard and not withdrawn (resolved or not).
    int heard() const { return int(services_.size()); }

signals:
    // Anything happened: a service heard, resolved, failed or withdrawn, an AllForNow.
    void changed();
    void resolvedOne(const FoundTvs::Announcement &announcement);
    void withdrawnOne(const QString &name, const QString &type);
    void allForNow();

private slots:
    void onItemNew(const QDBusMessage &message);
    void onItemRemove(const QDBusMessage &message);
    void onAllForNow(const QDBusMessage &message);

private:
    struct Where {
        int interface = -1;
        int protocol = -1;
        bool operator==(const Where &) const = default;
    };
    struct Service {
        QString name, type, domain;
        QList<Where> heardOn;
        QList<Where> tried;
        int rank = 1;
        qint64 heardAt = 0;
        qint64 resolvingSince = -1; // -1: no resolve under way
        bool done = false;          // resolved, or every interface tried
        quint64 generation = 0;
    };

    void subscribe(bool on);
    bool ours(const QDBusMessage &message) const;
    void handle(const QDBusMessage &message);
    void resolveMore();
    void resolveOne(const QString &key, Service &service);
    void resolveEnded(const QString &key, quint64 generation, QDBusPendingCallWatcher *watcher);

    QStringList types_;
    QDBusConnection bus_;
    QStringList browsers_;
    QStringList allForNow_;
    qint64 lastAllForNow_ = 0;
    bool started_ = false;
    bool finished_ = false;
    bool dead_ = false;
    QList<QDBusMessage> early_; // reported before the browsers' paths were known
    std::map<QString, Service> services_;
    QList<FoundTvs::Announcement> found_;
    int resolving_ = 0;
    int mostWaiting_ = kMostResolving;
    quint64 generations_ = 0;
};
