#pragma once
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QTimer>

#include "TestSupport.h"
#include "tvlink/FoundTvs.h"

namespace TestSupport {

// A D-Bus bus of the test's own (dbus-daemon) with a stand-in for Avahi on
// it: it answers the Server calls the app makes and reports the services it
// was given. Nothing reaches a network: the announcements are made up (the
// tests give loopback addresses of their simulated TVs). BR_AVAHI_BUS points
// the app at this bus while the object lives.
class FakeAvahi : public QDBusVirtualObject {
public:
    explicit FakeAvahi(QList<FoundTvs::Announcement> announced, bool withAvahi = true)
        : announced_(std::move(announced))
    {
        qDBusRegisterMetaType<QList<QByteArray>>();
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--print-address")});
        if (daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(5000))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        env_.set("BR_AVAHI_BUS", address_.toUtf8());
        if (!withAvahi || address_.isEmpty())
            return;
        QDBusConnection bus = QDBusConnection::connectToBus(address_, connectionName());
        bus.registerService(QStringLiteral("org.freedesktop.Avahi"));
        bus.registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath);
    }
    ~FakeAvahi() override
    {
        QDBusConnection::disconnectFromBus(connectionName());
        daemon_.kill();
        daemon_.waitForFinished(2000);
    }
    bool running() const { return !address_.isEmpty(); }
    int browsersMade() const { return browsers_; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QList<QVariant> args = message.arguments();
        if (message.member() == QLatin1String("ServiceBrowserNew") && args.size() >= 5) {
            const QString path = QStringLiteral("/Client1/ServiceBrowser%1").arg(++browsers_);
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
            const QString type = args.at(2).toString();
            // Reported a moment later, as Avahi does once the browser is made.
            QTimer::singleShot(30, [this, connection, path, type] {
                for (const FoundTvs::Announcement &a : announced_) {
                    if (a.type != type)
                        continue;
                    QDBusMessage item = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.Avahi.ServiceBrowser"),
                                                                   QStringLiteral("ItemNew"));
                    item << -1 << 0 << a.name << a.type << QStringLiteral("local") << 0u;
                    QDBusConnection(connection).send(item);
                }
            });
            return true;
        }
        if (message.member() == QLatin1String("ResolveService") && args.size() >= 5) {
            for (const FoundTvs::Announcement &a : announced_) {
                if (a.name != args.at(2).toString() || a.type != args.at(3).toString())
                    continue;
                QList<QByteArray> txt;
                for (const QString &item : a.txt)
                    txt.append(item.toUtf8());
                QDBusMessage reply = message.createReply();
                reply << -1 << 0 << a.name << a.type << QStringLiteral("local") << QStringLiteral("tv.local") << 0 << a.address
                      << QVariant::fromValue(ushort(a.port)) << QVariant::fromValue(txt) << 0u;
                connection.send(reply);
                return true;
            }
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.Avahi.TimeoutError"), QStringLiteral("Timeout reached")));
            return true;
        }
        if (message.member() == QLatin1String("Free")) {
            connection.send(message.createReply());
            return true;
        }
        return false;
    }
    QString introspect(const QString &) const override { return QString(); }

private:
    QString connectionName() const { return QStringLiteral("fake-avahi ") + address_; }

    QList<FoundTvs::Announcement> announced_;
    QProcess daemon_;
    QString address_;
    ScopedEnv env_;
    int browsers_ = 0;
};

}
