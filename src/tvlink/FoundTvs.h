#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// TVs announced on the home network (mDNS), as the desktop's own daemon
// reports them. Pure: what was heard in, the TVs out. Everything heard is
// outside input: names are cut and cleaned, addresses must be IPv4.
namespace FoundTvs {

// The services asked for: adb's own, and the TVs' announcements that carry
// their names.
inline const QStringList serviceTypes{QStringLiteral("_adb._tcp"), QStringLiteral("_adb-tls-connect._tcp"),
                                      QStringLiteral("_androidtvremote2._tcp"), QStringLiteral("_googlecast._tcp")};

// One service resolved: its type, instance name, address, port and TXT items.
struct Announcement {
    QString type;
    QString name;
    QString address;
    quint16 port = 0;
    QStringList txt; // "key=value"
    bool operator==(const Announcement &) const = default;
};

// One TV: its name, its address, the port adb connects to (the _adb._tcp
// service's, else 5555), and whether that port answered.
struct Tv {
    QString name;
    QString address;
    quint16 port = 5555;
    bool debugging = false;
    bool operator==(const Tv &) const = default;
    // "192.168.1.20:5555", what adb connects to.
    QString adbAddress() const { return address + QLatin1Char(':') + QString::number(port); }
};

// One TV per IPv4 address, in the order first heard: named by the TV's own
// announcement where there is one (a Cast device's friendly name, the
// remote service's instance name), else by adb's service, else its address.
QList<Tv> among(const QList<Announcement> &heard);

}
