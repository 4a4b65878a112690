#pragma once
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "FoundTvs.h"
#include "core/StopSwitch.h"

// Finding TVs on the home network through the desktop's own mDNS daemon,
// Avahi, over its D-Bus API: the app asks Avahi what it hears and never
// sends anything onto the network itself (no address sweeps). The bus is the
// system bus, where Avahi lives, or the one BR_AVAHI_BUS names (a test's own).
namespace NetworkBrowser {

// The D-Bus address of the bus Avahi is looked for on; empty: the system bus.
QString busAddress();

// How long a whole scan may take at most, however many services are heard
// (tests shorten it).
std::chrono::milliseconds &scanLimit();

// Browses the TVs' service types once, resolving what is heard side by side:
// done at Avahi's AllForNow plus a short grace, or at `scanLimit()`, or when
// `stop` is pressed. `progress` gets everything resolved so far each time a
// service is added or removed. None when no Avahi answers on the bus.
QCoro::Task<std::optional<QList<FoundTvs::Announcement>>>
browse(std::function<void(const QList<FoundTvs::Announcement> &)> progress = {},
       std::shared_ptr<StopSwitch> stop = nullptr);
// The same, listening `grace` after the last AllForNow (for answers still on
// their way), 750 ms in the form above.
QCoro::Task<std::optional<QList<FoundTvs::Announcement>>>
browse(std::chrono::milliseconds grace, std::function<void(const QList<FoundTvs::Announcement> &)> progress,
       std::shared_ptr<StopSwitch> stop);

// Whether one TCP connection to address:port is accepted within `limit`
// (it is closed again at once): the TV's debugging port answers.
QCoro::Task<bool> answers(QString address, quint16 port, std::chrono::milliseconds limit);

// Keeps one browser of a service type open while it lives and reports each
// service of that type as it is resolved, and each one withdrawn: a TV that
// turns wireless debugging on again is heard within moments.
class ServiceWatch : public QObject {
    Q_OBJECT
public:
    explicit ServiceWatch(QString type, QObject *parent = nullptr);
    ~ServiceWatch() override;
    // Starts listening (again, on a new bus connection when the old one
    // died); false when no Avahi answers.
    QCoro::Task<bool> start();
    bool listening() const;
    // What is resolved and not withdrawn now.
    QList<FoundTvs::Announcement> current() const;

signals:
    // Listening began, or ended because the bus went away (it is started
    // again on a new connection by itself every few seconds).
    void listeningChanged(bool listening);
    void resolved(const FoundTvs::Announcement &announcement);
    void withdrawn(const QString &name);

private:
    class Private;
    std::unique_ptr<Private> d_;
};

}
