#include "NetworkBrowser.h"

#include <QCoroDBusPendingCall>
#include <QCoroTimer>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QCoroSignal>

namespace NetworkBrowser {

namespace {

const QString kAvahi = QStringLiteral("org.freedesktop.Avahi");
const QString kServer = QStringLiteral("org.freedesktop.Avahi.Server");
const QString kBrowser = QStringLiteral("org.freedesktop.Avahi.ServiceBrowser");
constexpr int kInterfaceAny = -1; // AVAHI_IF_UNSPEC
constexpr int kIpv4 = 0;          // AVAHI_PROTO_INET
constexpr int kCallLimitMs = 2000;
constexpr int kMostServices = 64; // what a home network announces, and then some

// A service's TXT record ("aay"): each item as text, at most 32 of 256 bytes.
QStringList txtItems(const QVariant &value)
{
    QList<QByteArray> raw;
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument txt = value.value<QDBusArgument>();
        if (txt.currentType() == QDBusArgument::ArrayType) {
            txt.beginArray();
            while (!txt.atEnd() && raw.size() < 32) {
                QByteArray entry;
                txt >> entry;
                raw.append(entry);
            }
            txt.endArray();
        }
    } else {
        raw = value.value<QList<QByteArray>>().mid(0, 32);
    }
    QStringList items;
    for (const QByteArray &entry : std::as_const(raw))
        items.append(QString::fromUtf8(entry.left(256)));
    return items;
}

QDBusConnection bus()
{
    const QString address = busAddress();
    if (address.isEmpty())
        return QDBusConnection::systemBus();
    return QDBusConnection::connectToBus(address, QStringLiteral("quorrel-avahi ") + address);
}

}

// What the browsers report while the app listens: each service heard, by
// the browser (object path) that heard it.
class Heard : public QObject {
    Q_OBJECT
public:
    struct Item {
        QString browser;
        int interface = kInterfaceAny;
        int protocol = kIpv4;
        QString name, type, domain;
    };
    QList<Item> items;

public slots:
    void itemNew(const QDBusMessage &message)
    {
        const QList<QVariant> args = message.arguments();
        if (args.size() < 5 || items.size() >= kMostServices)
            return;
        items.append(Item{message.path(), args.at(0).toInt(), args.at(1).toInt(), args.at(2).toString(),
                          args.at(3).toString(), args.at(4).toString()});
    }
};

QString busAddress() { return qEnvironmentVariable("BR_AVAHI_BUS"); }

QCoro::Task<std::optional<QList<FoundTvs::Announcement>>> browse(std::chrono::milliseconds listen)
{
    QDBusConnection connection = bus();
    if (!connection.isConnected())
        co_return std::nullopt;
    // Listening first, for any browser's path: Avahi may report a service
    // before the call that makes its browser has returned.
    Heard heard;
    connection.connect(kAvahi, QString(), kBrowser, QStringLiteral("ItemNew"), &heard, SLOT(itemNew(QDBusMessage)));

    QStringList browsers;
    for (const QString &type : FoundTvs::serviceTypes) {
        QDBusMessage call = QDBusMessage::createMethodCall(kAvahi, QStringLiteral("/"), kServer, QStringLiteral("ServiceBrowserNew"));
        call << kInterfaceAny << kIpv4 << type << QString() << 0u;
        const QDBusPendingCall pending = connection.asyncCall(call, kCallLimitMs);
        const QDBusMessage reply = co_await pending;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            break; // no Avahi here (or it refuses): nothing is heard
        browsers.append(qvariant_cast<QDBusObjectPath>(reply.arguments().first()).path());
    }
    if (browsers.isEmpty()) {
        connection.disconnect(kAvahi, QString(), kBrowser, QStringLiteral("ItemNew"), &heard, SLOT(itemNew(QDBusMessage)));
        co_return std::nullopt;
    }
    co_await QCoro::sleepFor(listen);
    connection.disconnect(kAvahi, QString(), kBrowser, QStringLiteral("ItemNew"), &heard, SLOT(itemNew(QDBusMessage)));
    for (const QString &path : browsers)
        connection.asyncCall(QDBusMessage::createMethodCall(kAvahi, path, kBrowser, QStringLiteral("Free")), kCallLimitMs);

    QList<FoundTvs::Announcement> found;
    for (const Heard::Item &item : std::as_const(heard.items)) {
        if (!browsers.contains(item.browser))
            continue; // another program's browser
        QDBusMessage call = QDBusMessage::createMethodCall(kAvahi, QStringLiteral("/"), kServer, QStringLiteral("ResolveService"));
        call << item.interface << item.protocol << item.name << item.type << item.domain << kIpv4 << 0u;
        const QDBusPendingCall pending = connection.asyncCall(call, kCallLimitMs);
        const QDBusMessage reply = co_await pending;
        // interface, protocol, name, type, domain, host, aprotocol, address, port, txt, flags
        const QList<QVariant> r = reply.arguments();
        if (reply.type() != QDBusMessage::ReplyMessage || r.size() < 10)
            continue;
        FoundTvs::Announcement a{item.type, r.at(2).toString(), r.at(7).toString(), quint16(r.at(8).toUInt()), {}};
        a.txt = txtItems(r.at(9));
        found.append(a);
    }
    co_return found;
}

QCoro::Task<bool> answers(QString address, quint16 port, std::chrono::milliseconds limit)
{
    QHostAddress host;
    if (!host.setAddress(address))
        co_return false; // a name would need a lookup: only addresses heard are tried
    QTcpSocket socket;
    socket.connectToHost(host, port);
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(limit);
    QObject::connect(&deadline, &QTimer::timeout, &socket, [&socket] { socket.abort(); });
    if (socket.state() != QAbstractSocket::ConnectedState)
        co_await qCoro(&socket, &QAbstractSocket::stateChanged, limit + std::chrono::milliseconds(100));
    while (socket.state() == QAbstractSocket::HostLookupState || socket.state() == QAbstractSocket::ConnectingState)
        co_await qCoro(&socket, &QAbstractSocket::stateChanged, limit + std::chrono::milliseconds(100));
    const bool connected = socket.state() == QAbstractSocket::ConnectedState;
    socket.abort();
    co_return connected;
}

}

#include "NetworkBrowser.moc"
