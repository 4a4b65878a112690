#include "AvahiProbe.h"

#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTest>

namespace {

const QString kAvahi = QStringLiteral("org.freedesktop.Avahi");
const QString kServer = QStringLiteral("org.freedesktop.Avahi.Server");
const QStringList kSignals{QStringLiteral("ItemNew"), QStringLiteral("ItemRemove"), QStringLiteral("AllForNow"),
                           QStringLiteral("CacheExhausted"), QStringLiteral("Failure"), QStringLiteral("Found")};
const QStringList kInterfaces{QStringLiteral("org.freedesktop.Avahi.ServiceBrowser"),
                              QStringLiteral("org.freedesktop.Avahi.ServiceResolver")};

}

AvahiProbe::AvahiProbe(const QString &address)
    : name_(QStringLiteral("avahi-probe ") + address)
    , bus_(QDBusConnection::connectToBus(address, name_))
{
    clock_.start();
    // Every object's signals, before any object is made: Avahi may send the
    // first ones before the call that made their object has returned.
    for (const QString &interface : kInterfaces)
        for (const QString &member : kSignals)
            bus_.connect(kAvahi, QString(), interface, member, this, SLOT(heard(QDBusMessage)));
}

AvahiProbe::~AvahiProbe() { QDBusConnection::disconnectFromBus(name_); }

void AvahiProbe::heard(const QDBusMessage &message)
{
    heard_.append(Heard{message.path(), message.member(), message.arguments(), clock_.elapsed()});
}

QString AvahiProbe::browse(const QString &type, qint64 *repliedAt)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kAvahi, QStringLiteral("/"), kServer, QStringLiteral("ServiceBrowserNew"));
    call << -1 << 0 << type << QString() << 0u;
    // Waited for in the event loop, so that signals coming first are seen first.
    QDBusPendingCallWatcher watcher(bus_.asyncCall(call, 5000));
    QString path;
    bool done = false;
    connect(&watcher, &QDBusPendingCallWatcher::finished, this, [&] {
        const QDBusPendingReply<QDBusObjectPath> reply = watcher;
        if (repliedAt)
            *repliedAt = clock_.elapsed();
        path = reply.isValid() ? reply.value().path() : QString();
        done = true;
    });
    for (int i = 0; i < 600 && !done; ++i)
        QTest::qWait(10);
    return path;
}

QString AvahiProbe::resolver(const QString &name, const QString &type)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kAvahi, QStringLiteral("/"), kServer, QStringLiteral("ServiceResolverNew"));
    call << -1 << 0 << name << type << QStringLiteral("local") << 0 << 0u;
    QDBusPendingReply<QDBusObjectPath> reply = bus_.asyncCall(call, 5000);
    reply.waitForFinished();
    return reply.isValid() ? reply.value().path() : QString();
}

int AvahiProbe::startResolve(const QString &name, const QString &type)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kAvahi, QStringLiteral("/"), kServer, QStringLiteral("ResolveService"));
    call << -1 << 0 << name << type << QStringLiteral("local") << 0 << 0u;
    const int index = int(resolves_.size());
    Resolve started;
    started.name = name;
    started.startedAt = clock_.elapsed();
    resolves_.append(started);
    // Longer than any time-out of Avahi's own, so that its answer is what ends the call.
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 30000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, index, watcher] {
        Resolve &r = resolves_[index];
        r.endedAt = clock_.elapsed();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ErrorMessage) {
            r.error = reply.errorName();
        } else if (reply.arguments().size() >= 9) {
            // interface, protocol, name, type, domain, host, aprotocol, address, port, txt, flags
            r.address = reply.arguments().at(7).toString();
            r.port = quint16(reply.arguments().at(8).toUInt());
        }
        watcher->deleteLater();
    });
    return index;
}

bool AvahiProbe::resolvesDone() const
{
    for (const Resolve &r : resolves_)
        if (r.endedAt < 0)
            return false;
    return true;
}

QList<AvahiProbe::Heard> AvahiProbe::from(const QString &path, const QString &member) const
{
    QList<Heard> found;
    for (const Heard &h : heard_)
        if (h.path == path && (member.isEmpty() || h.member == member))
            found.append(h);
    return found;
}

qint64 AvahiProbe::waitFor(const QString &path, const QString &member, int limitMs)
{
    const qint64 until = clock_.elapsed() + limitMs;
    while (from(path, member).isEmpty() && clock_.elapsed() < until)
        QTest::qWait(5);
    const QList<Heard> found = from(path, member);
    return found.isEmpty() ? -1 : found.first().at;
}

void AvahiProbe::free(const QString &path, const QString &interface)
{
    bus_.asyncCall(QDBusMessage::createMethodCall(kAvahi, path, interface, QStringLiteral("Free")), 2000);
}
