#include "NetworkBrowser.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

#include "AvahiBrowsing.h"
#include "NextSignal.h"

namespace NetworkBrowser {

namespace {

// Each service heard gets this long to resolve before a scan may end without it.
constexpr std::chrono::milliseconds kResolveFloor{1000};
constexpr std::chrono::milliseconds kGrace{750};
// A watch whose bus went away looks for Avahi again this often.
constexpr int kWatchRetryMs = 2000;

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}

QString busAddress() { return qEnvironmentVariable("BR_AVAHI_BUS"); }

std::chrono::milliseconds &scanLimit()
{
    static std::chrono::milliseconds limit{4000};
    return limit;
}

QCoro::Task<std::optional<QList<FoundTvs::Announcement>>>
browse(std::function<void(const QList<FoundTvs::Announcement> &)> progress, std::shared_ptr<StopSwitch> stop)
{
    QCoro::Task<std::optional<QList<FoundTvs::Announcement>>> browsing = browse(kGrace, std::move(progress), std::move(stop));
    co_return co_await std::move(browsing);
}

QCoro::Task<std::optional<QList<FoundTvs::Announcement>>>
browse(std::chrono::milliseconds grace, std::function<void(const QList<FoundTvs::Announcement> &)> progress,
       std::shared_ptr<StopSwitch> stop)
{
    const qint64 endAt = nowMs() + scanLimit().count();
    AvahiBrowsing browsing(FoundTvs::serviceTypes);
    const QPointer<AvahiBrowsing> watched(&browsing);
    if (stop)
        stop->attach([watched] {
            QMetaObject::invokeMethod(watched.data(), [watched] {
                if (watched)
                    emit watched->changed();
            }, Qt::QueuedConnection);
        });
    const auto done = [&stop, &browsing] {
        if (stop)
            stop->detach();
        browsing.finish();
    };
    if (!co_await browsing.start()) {
        done();
        co_return std::nullopt;
    }
    if (progress) {
        const auto tell = [&progress, &browsing] { progress(browsing.resolved()); };
        QObject::connect(&browsing, &AvahiBrowsing::resolvedOne, &browsing, tell);
        QObject::connect(&browsing, &AvahiBrowsing::withdrawnOne, &browsing, tell);
    }
    while (!(stop && stop->stopped()) && browsing.alive()) {
        qint64 until = endAt;
        if (const std::optional<qint64> quiet = browsing.quietFrom(grace, kResolveFloor))
            until = std::min(until, *quiet);
        const qint64 now = nowMs();
        if (now >= until)
            break;
        const NextSignal next(&browsing, &AvahiBrowsing::changed, std::chrono::milliseconds(until - now));
        co_await next;
    }
    done();
    co_return browsing.resolved();
}

// ---- Watching one type -----------------------------------------------------

class ServiceWatch::Private {
public:
    QString type;
    std::unique_ptr<AvahiBrowsing> browsing;
    bool listening = false;
    bool starting = false;
    QList<FoundTvs::Announcement> current;
    QStringList stale; // kept from a connection that died, until heard again
    QTimer check;
};

ServiceWatch::ServiceWatch(QString type, QObject *parent) : QObject(parent), d_(std::make_unique<Private>())
{
    d_->type = std::move(type);
    d_->check.setInterval(kWatchRetryMs);
    connect(&d_->check, &QTimer::timeout, this, [this] {
        if (d_->starting || (d_->browsing && d_->browsing->alive()))
            return;
        if (d_->listening) {
            d_->listening = false;
            emit listeningChanged(false);
        }
        start();
    });
}

ServiceWatch::~ServiceWatch() = default;

bool ServiceWatch::listening() const { return d_->listening; }

QList<FoundTvs::Announcement> ServiceWatch::current() const { return d_->current; }

QCoro::Task<bool> ServiceWatch::start()
{
    d_->check.start();
    if (d_->browsing && d_->browsing->alive())
        co_return true;
    if (d_->starting)
        co_return false;
    d_->starting = true;
    d_->browsing = std::make_unique<AvahiBrowsing>(QStringList{d_->type});
    AvahiBrowsing *browsing = d_->browsing.get();
    browsing->watching();
    d_->stale.clear();
    for (const FoundTvs::Announcement &a : std::as_const(d_->current))
        d_->stale.append(a.name);
    connect(browsing, &AvahiBrowsing::resolvedOne, this, [this](const FoundTvs::Announcement &a) {
        d_->stale.removeAll(a.name);
        d_->current.removeIf([&a](const FoundTvs::Announcement &c) { return c.name == a.name; });
        d_->current.append(a);
        emit resolved(a);
    });
    connect(browsing, &AvahiBrowsing::withdrawnOne, this, [this](const QString &name) {
        d_->current.removeIf([&name](const FoundTvs::Announcement &c) { return c.name == name; });
        emit withdrawn(name);
    });
    const QPointer<ServiceWatch> self(this);
    const bool started = co_await browsing->start();
    if (!self)
        co_return false;
    d_->starting = false;
    if (started != d_->listening) {
        d_->listening = started;
        emit listeningChanged(started);
    }
    if (started && !d_->stale.isEmpty()) {
        // What was heard on the dead connection and is not heard again is gone.
        QTimer::singleShot(kResolveFloor * 6, this, [this, browsing] {
            if (d_->browsing.get() != browsing)
                return;
            for (const QString &name : std::exchange(d_->stale, {})) {
                d_->current.removeIf([&name](const FoundTvs::Announcement &c) { return c.name == name; });
                emit withdrawn(name);
            }
        });
    }
    co_return started;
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
    while (socket.state() == QAbstractSocket::HostLookupState || socket.state() == QAbstractSocket::ConnectingState) {
        const NextSignal next(&socket, &QAbstractSocket::stateChanged, limit + std::chrono::milliseconds(100));
        co_await next;
    }
    const bool connected = socket.state() == QAbstractSocket::ConnectedState;
    socket.abort();
    co_return connected;
}

}

