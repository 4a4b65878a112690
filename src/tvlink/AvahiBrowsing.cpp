#include "AvahiBrowsing.h"

#include <QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <algorithm>

#include "NetworkBrowser.h"

namespace {

const QString kAvahi = QStringLiteral("org.freedesktop.Avahi");
const QString kServer = QStringLiteral("org.freedesktop.Avahi.Server");
const QString kBrowser = QStringLiteral("org.freedesktop.Avahi.ServiceBrowser");
constexpr int kUnspec = -1; // AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC
constexpr int kIpv4 = 0;    // AVAHI_PROTO_INET
constexpr int kCallLimitMs = 2000;
// Avahi gives up on a resolve itself after about 5 s (TimeoutError).
constexpr int kResolveLimitMs = 8000;

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A service's TXT record ("aay"): at most 32 items, each decoded whole
// (bytes that are no UTF-8 read as U+FFFD) and then cut to 256 characters.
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
    for (const QByteArray &entry : std::as_const(raw)) {
        QString item = QString::fromUtf8(entry);
        if (item.size() > 256)
            item.truncate(item.at(255).isHighSurrogate() ? 255 : 256);
        items.append(item);
    }
    return items;
}

QString keyOf(const QString &name, const QString &type, const QString &domain)
{
    return type + QLatin1Char('\n') + domain + QLatin1Char('\n') + name;
}

}

// ---- The bus -------------------------------------------------------------

namespace AvahiBus {

namespace {
struct Held {
    QString name;
    QString address;
    int made = 0;
};
Held &held()
{
    static Held h;
    return h;
}
}

QDBusConnection connection()
{
    Held &h = held();
    const QString address = NetworkBrowser::busAddress();
    if (!h.name.isEmpty()) {
        const QDBusConnection known(h.name);
        if (h.address == address && known.isConnected())
            return known;
        QDBusConnection::disconnectFromBus(h.name);
    }
    h.name = QStringLiteral("quorrel-avahi-") + QString::number(++h.made);
    h.address = address;
    return address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, h.name)
                             : QDBusConnection::connectToBus(address, h.name);
}

bool diedOn(const QDBusError &error, const QDBusConnection &used)
{
    // A call under way when the bus went reads NoReply ("Message recipient
    // disconnected…") while the connection still says it is connected.
    const bool died = error.type() == QDBusError::Disconnected || !used.isConnected()
                      || (error.type() == QDBusError::NoReply
                          && error.message().contains(QLatin1String("disconnected"), Qt::CaseInsensitive));
    if (died && used.name() == held().name) {
        QDBusConnection::disconnectFromBus(held().name);
        held().name.clear();
    }
    return died;
}

}

// ---- Browsing ------------------------------------------------------------

namespace {

// The bus answers at most 128 calls waiting on one connection
// (max_replies_per_connection) and refuses the rest with LimitsExceeded. Every
// browsing of the app shares its connection, and a resolve of a name without
// an address waits 5 s for Avahi's answer after its scan ended: so the calls
// waiting are counted for the process, until each is answered.
int &waitingCalls()
{
    static int calls = 0;
    return calls;
}

QList<QPointer<AvahiBrowsing>> &everyBrowsing()
{
    static QList<QPointer<AvahiBrowsing>> all;
    return all;
}

const QString kLimitsExceeded = QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded");

}

AvahiBrowsing::AvahiBrowsing(QStringList types, QObject *parent)
    : QObject(parent), types_(std::move(types)), bus_(QString())
{
    everyBrowsing().append(this);
}

AvahiBrowsing::~AvahiBrowsing()
{
    finish();
    everyBrowsing().removeAll(QPointer<AvahiBrowsing>(this));
    everyBrowsing().removeAll(QPointer<AvahiBrowsing>());
}

void AvahiBrowsing::subscribe(bool on)
{
    // For any browser's path: Avahi may report a service before the call
    // that makes its browser has returned.
    const auto hook = [this, on](const QString &member, const char *slot) {
        if (on)
            bus_.connect(kAvahi, QString(), kBrowser, member, this, slot);
        else
            bus_.disconnect(kAvahi, QString(), kBrowser, member, this, slot);
    };
    hook(QStringLiteral("ItemNew"), SLOT(onItemNew(QDBusMessage)));
    hook(QStringLiteral("ItemRemove"), SLOT(onItemRemove(QDBusMessage)));
    hook(QStringLiteral("AllForNow"), SLOT(onAllForNow(QDBusMessage)));
    hook(QStringLiteral("Failure"), SLOT(onAllForNow(QDBusMessage)));
}

QCoro::Task<bool> AvahiBrowsing::start()
{
    const QPointer<AvahiBrowsing> self(this);
    // A second try on a new connection when the first one's bus had died.
    for (int attempt = 0; attempt < 2 && !finished_; ++attempt) {
        bus_ = AvahiBus::connection();
        if (!bus_.isConnected())
            co_return false;
        subscribe(true);
        bool died = false;
        for (const QString &type : std::as_const(types_)) {
            QDBusMessage call = QDBusMessage::createMethodCall(kAvahi, QStringLiteral("/"), kServer,
                                                               QStringLiteral("ServiceBrowserNew"));
            call << kUnspec << kUnspec << type << QString() << 0u;
            const QDBusPendingCall pending = bus_.asyncCall(call, kCallLimitMs);
            const QDBusMessage reply = co_await pending;
            if (!self || finished_)
                co_return false;
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                died = AvahiBus::diedOn(QDBusError(reply), bus_);
                break; // no Avahi here (or it refuses): nothing is heard
            }
            browsers_.append(qvariant_cast<QDBusObjectPath>(reply.arguments().first()).path());
        }
        if (!browsers_.isEmpty() && !died) {
            started_ = true;
            const QList<QDBusMessage> early = std::exchange(early_, {});
            for (const QDBusMessage &message : early)
                handle(message);
            emit changed();
            co_return true;
        }
        finish();
        finished_ = false;
        browsers_.clear();
        allForNow_.clear();
        early_.clear();
        if (!died)
            break;
    }
    finished_ = true;
    co_return false;
}

void AvahiBrowsing::finish()
{
    if (finished_)
        return;
    finished_ = true;
    if (!bus_.isConnected())
        return;
    subscribe(false);
    for (const QString &path : std::as_const(browsers_))
        bus_.asyncCall(QDBusMessage::createMethodCall(kAvahi, path, kBrowser, QStringLiteral("Free")), kCallLimitMs);
}

bool AvahiBrowsing::alive() const { return started_ && !finished_ && !dead_ && bus_.isConnected(); }

std::optional<qint64> AvahiBrowsing::quietFrom(std::chrono::milliseconds grace,
                                               std::chrono::milliseconds resolveFloor) const
{
    if (browsers_.isEmpty() || allForNow_.size() < browsers_.size())
        return std::nullopt;
    qint64 from = lastAllForNow_ + grace.count();
    for (const auto &[key, service] : services_)
        if (service.resolvingSince >= 0)
            from = std::max(from, service.resolvingSince + resolveFloor.count());
    return from;
}

bool AvahiBrowsing::ours(const QDBusMessage &message) const { return browsers_.contains(message.path()); }

void AvahiBrowsing::onItemNew(const QDBusMessage &message) { handle(message); }
void AvahiBrowsing::onItemRemove(const QDBusMessage &message) { handle(message); }
void AvahiBrowsing::onAllForNow(const QDBusMessage &message) { handle(message); }

void AvahiBrowsing::handle(const QDBusMessage &message)
{
    if (finished_)
        return;
    if (!started_) {
        if (early_.size() < 2 * kMostServices)
            early_.append(message);
        return;
    }
    if (!ours(message))
        return; // another browser on this connection
    const QString member = message.member();
    if (member == QLatin1String("AllForNow") || member == QLatin1String("Failure")) {
        if (!allForNow_.contains(message.path()))
            allForNow_.append(message.path());
        lastAllForNow_ = nowMs();
        emit allForNow();
        emit changed();
        return;
    }
    // interface, protocol, name, type, domain, flags
    const QList<QVariant> args = message.arguments();
    if (args.size() < 5)
        return;
    const Where where{args.at(0).toInt(), args.at(1).toInt()};
    const QString name = args.at(2).toString(), type = args.at(3).toString(), domain = args.at(4).toString();
    const QString key = keyOf(name, type, domain);
    auto it = services_.find(key);
    if (member == QLatin1String("ItemNew")) {
        if (it == services_.end()) {
            if (int(services_.size()) >= kMostServices)
                return;
            Service service;
            service.name = name, service.type = type, service.domain = domain;
            service.rank = type == QLatin1String("_adb._tcp") ? 1 : 0; // the TVs' own first
            service.heardAt = nowMs();
            service.generation = ++generations_;
            it = services_.emplace(key, std::move(service)).first;
        }
        if (!it->second.heardOn.contains(where)) {
            it->second.heardOn.append(where);
            // Heard on one more interface: one more try for one not resolved.
            if (it->second.done && !it->second.tried.contains(where)
                && std::none_of(found_.cbegin(), found_.cend(), [&](const FoundTvs::Announcement &a) {
                       return a.name == name && a.type == type;
                   }))
                it->second.done = false;
        }
        resolveMore();
        emit changed();
    } else if (member == QLatin1String("ItemRemove") && it != services_.end()) {
        it->second.heardOn.removeAll(where);
        if (!it->second.heardOn.isEmpty())
            return;
        if (it->second.resolvingSince >= 0)
            --resolving_;
        services_.erase(it);
        const auto gone = std::find_if(found_.begin(), found_.end(), [&](const FoundTvs::Announcement &a) {
            return a.name == name && a.type == type;
        });
        if (gone != found_.end()) {
            found_.erase(gone);
            emit withdrawnOne(name, type);
        }
        resolveMore();
        emit changed();
    }
}

void AvahiBrowsing::resolveMore()
{
    while (resolving_ < kMostResolving && waitingCalls() < mostWaiting_ && !finished_) {
        Service *best = nullptr;
        const QString *bestKey = nullptr;
        for (auto &[key, service] : services_) {
            if (service.done || service.resolvingSince >= 0)
                continue;
            if (!best || std::pair(service.rank, service.generation) < std::pair(best->rank, best->generation)) {
                best = &service;
                bestKey = &key;
            }
        }
        if (!best)
            return;
        resolveOne(*bestKey, *best);
    }
}

void AvahiBrowsing::resolveOne(const QString &key, Service &service)
{
    const auto untried = std::find_if(service.heardOn.cbegin(), service.heardOn.cend(),
                                      [&](const Where &w) { return !service.tried.contains(w); });
    if (untried == service.heardOn.cend()) {
        service.done = true;
        return;
    }
    service.tried.append(*untried);
    service.resolvingSince = nowMs();
    ++resolving_;
    QDBusMessage call = QDBusMessage::createMethodCall(kAvahi, QStringLiteral("/"), kServer, QStringLiteral("ResolveService"));
    call << untried->interface << untried->protocol << service.name << service.type << service.domain << kIpv4 << 0u;
    // The watcher lives until the bus answers, whether this browsing does or not.
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kResolveLimitMs));
    ++waitingCalls();
    const quint64 generation = service.generation;
    connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
            [self = QPointer<AvahiBrowsing>(this), key, generation](QDBusPendingCallWatcher *w) {
                --waitingCalls();
                w->deleteLater();
                if (self)
                    self->resolveEnded(key, generation, w);
                // Room again for the resolves any browsing still has to make.
                for (const QPointer<AvahiBrowsing> &other : everyBrowsing())
                    if (other && other != self)
                        QMetaObject::invokeMethod(other, [other] { if (other) other->resolveMore(); }, Qt::QueuedConnection);
            });
}

void AvahiBrowsing::resolveEnded(const QString &key, quint64 generation, QDBusPendingCallWatcher *watcher)
{
    const auto it = services_.find(key);
    if (finished_ || it == services_.end() || it->second.generation != generation)
        return; // withdrawn meanwhile (and counted then)
    Service &service = it->second;
    service.resolvingSince = -1;
    --resolving_;
    const QDBusMessage reply = watcher->reply();
    // interface, protocol, name, type, domain, host, aprotocol, address, port, txt, flags
    const QList<QVariant> r = reply.arguments();
    if (reply.type() == QDBusMessage::ReplyMessage && r.size() >= 10) {
        service.done = true;
        FoundTvs::Announcement a{service.type, r.at(2).toString(), r.at(7).toString(), quint16(r.at(8).toUInt()), {}};
        a.txt = txtItems(r.at(9));
        const auto sameAddress = std::count_if(found_.cbegin(), found_.cend(),
                                               [&a](const FoundTvs::Announcement &f) { return f.address == a.address; });
        if (sameAddress < kMostPerAddress) {
            found_.append(a);
            emit resolvedOne(a);
        }
    } else if (reply.type() == QDBusMessage::ErrorMessage && watcher->error().name() == kLimitsExceeded) {
        service.tried.removeLast(); // the bus had no room: asked again once another call is answered
        emit changed();
        return;
    } else if (reply.type() == QDBusMessage::ErrorMessage && AvahiBus::diedOn(watcher->error(), bus_)) {
        dead_ = true;
    } else if (std::all_of(service.heardOn.cbegin(), service.heardOn.cend(),
                           [&](const Where &w) { return service.tried.contains(w); })) {
        service.done = true; // a name that outlived its address: listed, never resolved
    }
    if (!dead_)
        resolveMore();
    emit changed();
}
