#pragma once
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "TestSupport.h"
#include "tvlink/FoundTvs.h"

namespace TestSupport {

// A D-Bus bus of the test's own (dbus-daemon) with a stand-in for Avahi on
// it: it answers the Server calls the app makes and reports the services it
// was given, with the real daemon's habits: AllForNow about a second after a
// browser is made, each service once per interface and protocol, a resolve
// that fails only after seconds (Avahi's TimeoutError) for a name whose
// address expired (an announcement without an address: listed, never
// resolved), ItemRemove when a service is withdrawn, services announced and
// withdrawn while browsers are open. Nothing reaches a network: the
// announcements are made up (the tests give loopback addresses of their
// simulated TVs). BR_AVAHI_BUS points the app at this bus while the object
// lives; restartBus() makes the app's connection die, as a restart of the
// system bus does, and brings a new bus up at the same address.
class FakeAvahi : public QDBusVirtualObject {
public:
    explicit FakeAvahi(QList<FoundTvs::Announcement> announced, bool withAvahi = true)
        : announced_(std::move(announced)), withAvahi_(withAvahi)
    {
        qDBusRegisterMetaType<QList<QByteArray>>();
        address_ = QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("bus"));
        env_.set("BR_AVAHI_BUS", address_.toUtf8());
        up();
    }
    ~FakeAvahi() override { down(); }

    // The TV's wireless debugging as it announces it: the connect service
    // named by its guid (TXT v=1), the pairing service while its screen is open.
    static FoundTvs::Announcement tlsConnect(const QString &guid, const QString &address, quint16 port)
    {
        return {QStringLiteral("_adb-tls-connect._tcp"), guid, address, port, {QStringLiteral("v=1")}};
    }
    static FoundTvs::Announcement tlsPairing(const QString &name, const QString &address, quint16 port)
    {
        return {QStringLiteral("_adb-tls-pairing._tcp"), name, address, port, {QStringLiteral("v=1")}};
    }
    // A service still listed whose address expired (a TV pulled from the wall).
    static FoundTvs::Announcement addressGone(const QString &type, const QString &name)
    {
        return {type, name, QString(), 0, {}};
    }

    bool running() const { return running_; }
    int browsersMade() const { return browsersMade_; }
    int browsersOpen() const { return int(browsers_.size()); }
    int resolvesAsked() const { return resolves_; }
    const QString &address() const { return address_; }

    void setAllForNowMs(int ms) { allForNowMs_ = ms; }
    void setResolveMs(int ms) { resolveMs_ = ms; }
    void setFailMs(int ms) { failMs_ = ms; }
    // Each service is reported once per interface and protocol listed.
    void setInterfaces(QList<int> interfaces) { interfaces_ = std::move(interfaces); }
    void setProtocols(QList<int> protocols) { protocols_ = std::move(protocols); }

    // A service that appears while browsers are open (a TV switched on, or
    // back on a new port).
    void announce(const FoundTvs::Announcement &a)
    {
        announced_.append(a);
        for (const Browser &b : std::as_const(browsers_))
            if (b.type == a.type)
                report(b.path, a, QStringLiteral("ItemNew"));
    }
    // The service goes (each interface's ItemRemove).
    void withdraw(const QString &name, const QString &type)
    {
        for (qsizetype i = announced_.size() - 1; i >= 0; --i) {
            const FoundTvs::Announcement a = announced_.at(i);
            if (a.name != name || a.type != type)
                continue;
            announced_.removeAt(i);
            for (const Browser &b : std::as_const(browsers_))
                if (b.type == a.type)
                    report(b.path, a, QStringLiteral("ItemRemove"));
        }
    }
    // The bus daemon goes away (every connection to it dies) and a new one
    // answers at the same address, Avahi on it again.
    void restartBus()
    {
        down();
        QFile::remove(dir_.filePath(QStringLiteral("bus")));
        up();
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QList<QVariant> args = message.arguments();
        if (message.member() == QLatin1String("ServiceBrowserNew") && args.size() >= 5) {
            const QString path = QStringLiteral("/Client1/ServiceBrowser%1").arg(++browsersMade_);
            const QString type = args.at(2).toString();
            browsers_.append(Browser{path, type});
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
            // Reported a moment later, as Avahi does once the browser is made;
            // AllForNow when its cache and a round of queries are through.
            later(30, [this, path, type] {
                for (const FoundTvs::Announcement &a : std::as_const(announced_))
                    if (a.type == type)
                        report(path, a, QStringLiteral("ItemNew"));
            });
            later(allForNowMs_, [this, path] {
                if (isOpen(path))
                    bus().send(QDBusMessage::createSignal(path, kBrowser, QStringLiteral("AllForNow")));
            });
            return true;
        }
        if (message.member() == QLatin1String("ResolveService") && args.size() >= 5) {
            ++resolves_;
            const int interface = args.at(0).toInt(), protocol = args.at(1).toInt();
            for (const FoundTvs::Announcement &a : std::as_const(announced_)) {
                if (a.name != args.at(2).toString() || a.type != args.at(3).toString() || a.address.isEmpty())
                    continue;
                QList<QByteArray> txt;
                for (const QString &item : a.txt)
                    txt.append(txtBytes_.value(a.name + a.type, item.toUtf8()));
                QDBusMessage reply = message.createReply();
                reply << interface << protocol << a.name << a.type << QStringLiteral("local") << QStringLiteral("tv.local")
                      << 0 << a.address << QVariant::fromValue(ushort(a.port)) << QVariant::fromValue(txt) << 0u;
                later(resolveMs_, [this, reply] { bus().send(reply); });
                return true;
            }
            const QDBusMessage error = message.createErrorReply(QStringLiteral("org.freedesktop.Avahi.TimeoutError"),
                                                                QStringLiteral("Timeout reached"));
            later(failMs_, [this, error] { bus().send(error); });
            return true;
        }
        if (message.member() == QLatin1String("Free")) {
            browsers_.removeIf([&message](const Browser &b) { return b.path == message.path(); });
            connection.send(message.createReply());
            return true;
        }
        return false;
    }
    QString introspect(const QString &) const override { return QString(); }

    // The raw bytes of a TXT item as the TV sends them (not always UTF-8).
    void setTxtBytes(const QString &name, const QString &type, const QByteArray &bytes) { txtBytes_[name + type] = bytes; }

private:
    inline static const QString kBrowser = QStringLiteral("org.freedesktop.Avahi.ServiceBrowser");
    struct Browser {
        QString path, type;
    };

    QString connectionName() const { return QStringLiteral("fake-avahi ") + address_ + QString::number(generation_); }
    QDBusConnection bus() const { return QDBusConnection(connectionName()); }
    bool isOpen(const QString &path) const
    {
        return std::any_of(browsers_.cbegin(), browsers_.cend(), [&path](const Browser &b) { return b.path == path; });
    }
    // Runs `what` after `ms` unless the bus was restarted (or the fake went) meanwhile.
    template <typename F>
    void later(int ms, F what)
    {
        QTimer::singleShot(ms, guard_.get(), [what = std::move(what)] { what(); });
    }
    void report(const QString &path, const FoundTvs::Announcement &a, const QString &member)
    {
        for (const int interface : std::as_const(interfaces_))
            for (const int protocol : std::as_const(protocols_)) {
                QDBusMessage item = QDBusMessage::createSignal(path, kBrowser, member);
                item << interface << protocol << a.name << a.type << QStringLiteral("local") << 0u;
                bus().send(item);
            }
    }
    void up()
    {
        guard_ = std::make_unique<QObject>();
        daemon_ = std::make_unique<QProcess>();
        daemon_->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                       QStringLiteral("--address=") + address_,
                                                       QStringLiteral("--print-address")});
        running_ = daemon_->waitForStarted(5000) && daemon_->waitForReadyRead(5000);
        if (!withAvahi_ || !running_)
            return;
        ++generation_;
        QDBusConnection bus = QDBusConnection::connectToBus(address_, connectionName());
        bus.registerService(QStringLiteral("org.freedesktop.Avahi"));
        bus.registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath);
    }
    void down()
    {
        guard_.reset();
        browsers_.clear();
        // Calls delivered to this object wait as posted events that need their
        // connection: they go while it still lives, not when this object does.
        QDBusConnection(connectionName()).unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
        QCoreApplication::removePostedEvents(this);
        QDBusConnection::disconnectFromBus(connectionName());
        if (daemon_) {
            daemon_->kill();
            daemon_->waitForFinished(2000);
        }
    }

    QList<FoundTvs::Announcement> announced_;
    bool withAvahi_ = true;
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> daemon_;
    std::unique_ptr<QObject> guard_;
    QString address_;
    ScopedEnv env_;
    bool running_ = false;
    int generation_ = 0;
    int browsersMade_ = 0;
    int resolves_ = 0;
    QList<Browser> browsers_;
    QList<int> interfaces_{2};
    QList<int> protocols_{0};
    int allForNowMs_ = 1000;
    int resolveMs_ = 20;
    int failMs_ = 5000;
    QHash<QString, QByteArray> txtBytes_;
};

}
