#pragma once
#include <QHash>
#include <QString>

// Which TV a serial adb lists is. One TV on wireless debugging may be listed
// as its address ("192.168.1.20:37123"), as its mDNS name
// ("adb-2233fd19-9mU6UL._adb-tls-connect._tcp", after adb's own discovery),
// or both; its port changes each time wireless debugging is switched on. So a
// TV is told by its address or its guid, never by the whole serial. Pure.
namespace TvIdentity {

// What the app knows of the TVs announced with a guid: guid → IP address.
using Guids = QHash<QString, QString>;

// The host part of an address serial ("192.168.1.20"); empty for an mDNS serial.
QString hostOf(const QString &serial);

// Whether the listed serial is the TV `wish` names (an address with its
// port, or an mDNS serial). The same address on another port is the same TV
// only when that address is known to be a TV on wireless debugging.
bool sameTv(const QString &listed, const QString &wish, const Guids &guids);

}
