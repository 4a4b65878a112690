#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// TVs announced on the home network (mDNS), as the desktop's own daemon
// reports them. Pure: what was heard in, the TVs out. Everything heard is
// outside input: names are cleaned (kept whole: the window cuts them to the
// room it has), addresses must be IPv4 ones a TV can have at home.
namespace FoundTvs {

// The services asked for: adb's own (the old one on a fixed port, wireless
// debugging's connect and pairing ones), and the TVs' announcements that
// carry their names.
inline const QStringList serviceTypes{QStringLiteral("_adb._tcp"), QStringLiteral("_adb-tls-connect._tcp"),
                                      QStringLiteral("_adb-tls-pairing._tcp"), QStringLiteral("_androidtvremote2._tcp"),
                                      QStringLiteral("_googlecast._tcp")};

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
// service's, else wireless debugging's connect port, else 5555), and
// whether that port answered. `guid`: the name of its wireless debugging
// (the _adb-tls-connect._tcp instance, "adb-<serial>-<6 letters>"), what
// finds it again after a reboot on a new port; `pairingAddress`: "IP:port"
// of its pairing service while its pairing screen is open.
struct Tv {
    Tv() = default;
    Tv(QString name, QString address, quint16 port = 5555, bool debugging = false, QString guid = {},
       QString pairingAddress = {})
        : name(std::move(name)), address(std::move(address)), port(port), debugging(debugging), guid(std::move(guid)),
          pairingAddress(std::move(pairingAddress))
    {
    }
    QString name;
    QString address;
    quint16 port = 5555;
    bool debugging = false;
    QString guid;
    QString pairingAddress;
    bool operator==(const Tv &) const = default;
    // "192.168.1.20:5555", what adb connects to.
    QString adbAddress() const { return address + QLatin1Char(':') + QString::number(port); }
};

// At most this many rows for one address (a computer announcing hundreds of
// adb services hides no TV), and this many rows in all.
inline constexpr int kRowsPerAddress = 3;
inline constexpr int kMostRows = 32;

// Whether a TV at home can have this address: dotted IPv4, not loopback,
// 0.0.0.0/8, link-local 169.254/16, multicast or the reserved and broadcast
// addresses above it.
bool homeAddress(const QString &address);
// Lets 127.0.0.0/8 through homeAddress() (the tests' simulated TVs live there).
bool &loopbackForTests();

// The TVs heard: those that announce themselves as TVs (remote, Cast,
// wireless debugging) first, then other adb devices, each group in the order
// first heard. One row per adb service of an address (at most
// kRowsPerAddress), named by the TV's own announcement where there is one (a
// Cast device's friendly name, the remote service's instance name), else by
// adb's service, else its address.
QList<Tv> among(const QList<Announcement> &heard);

}
