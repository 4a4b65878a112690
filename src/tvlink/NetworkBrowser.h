#pragma once
#include <QCoroTask>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

#include "FoundTvs.h"

// Finding TVs on the home network through the desktop's own mDNS daemon,
// Avahi, over its D-Bus API: the app asks Avahi what it hears and never
// sends anything onto the network itself (no address sweeps). The bus is the
// system bus, where Avahi lives, or the one BR_AVAHI_BUS names (a test's own).
namespace NetworkBrowser {

// The D-Bus address of the bus Avahi is looked for on; empty: the system bus.
QString busAddress();

// Browses the TVs' service types for `listen`, resolving each service heard
// (IPv4). None when no Avahi answers on the bus.
QCoro::Task<std::optional<QList<FoundTvs::Announcement>>> browse(std::chrono::milliseconds listen);

// Whether one TCP connection to address:port is accepted within `limit`
// (it is closed again at once): the TV's debugging port answers.
QCoro::Task<bool> answers(QString address, quint16 port, std::chrono::milliseconds limit);

}
