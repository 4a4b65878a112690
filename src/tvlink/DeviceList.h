#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// Reads the output of `adb devices -l`.
namespace DeviceList {

struct Device {
    QString serial;
    QString name; // the model with "_" shown as spaces, else the serial
    bool operator==(const Device &) const = default;
};

// One line of the listing: its serial, its state ("device", "offline",
// "unauthorized", "no permissions", …) and its name for the parent (the
// model with "_" shown as spaces, else the serial).
struct Listed {
    QString serial;
    QString state;
    QString name;
    bool operator==(const Listed &) const = default;
};
QList<Listed> devices(const QString &devicesOutput);

// The device to work on: the one whose serial equals `preferredSerial`, else
// the first one in the "device" state; none when no device is usable.
std::optional<Device> choose(const QString &devicesOutput, const std::optional<QString> &preferredSerial);

// The same with several wishes in order: the first serial that is listed in
// the "device" state wins, else the first usable line.
std::optional<Device> choose(const QString &devicesOutput, const QStringList &preferredSerials);

// The state adb lists for `serial` ("device", "offline", "unauthorized", …);
// none when it is not listed.
std::optional<QString> stateOf(const QString &devicesOutput, const QString &serial);

// The adb serial of a network TV typed as an address: the port 5555 is added
// when none is given.
QString connectAddress(const QString &address);

}
