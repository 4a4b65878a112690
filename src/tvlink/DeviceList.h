#pragma once
#include <QString>
#include <QStringList>
#include <optional>

#include "TvIdentity.h"

// Reads the output of `adb devices -l`.
namespace DeviceList {

struct Device {
    QString serial;
    QString name; // the model with "_" shown as spaces, else the serial
    bool operator==(const Device &) const = default;
};

// A TV's state as adb lists it, read once from its word.
enum class State {
    device,        // usable
    offline,       // listed, not answering (asleep, or a connection gone stale)
    unauthorized,  // waiting for 允许 on the TV
    authorizing,   // adb is still checking its key
    noPermissions, // a USB device this user may not open
    other,         // bootloader, recovery, sideload, …
};
// adb's word for it ("device", "no permissions", …; "other" for the rest).
QString wordOf(State state);

// One line of the listing: its serial, its state and its name for the parent
// (the model with "_" shown as spaces, else the serial).
struct Listed {
    QString serial;
    State state = State::other;
    QString name;
    QString fields; // "product:… model:… device:…" as listed, to tell one TV listed twice
    bool operator==(const Listed &) const = default;
};
QList<Listed> devices(const QString &devicesOutput);

// The TV to work on. With wishes (the parent's TV: connected to, remembered,
// typed), the first of them that adb lists usable, and never another TV:
// orders go to the parent's TV or nowhere. With none (a first start), the
// only usable TV; with several, none: the parent chooses.
// A wish matches the TV however adb names it (TvIdentity: by address or guid).
std::optional<Device> choose(const QString &devicesOutput, const QStringList &wishes, const TvIdentity::Guids &guids = {});
std::optional<Device> choose(const QString &devicesOutput, const std::optional<QString> &wish);

// Every TV adb lists as usable, in its order, each once: a TV listed both by
// its address and by its mDNS name is the address line (the same guid, or
// the same product, model and device fields when its guid is not known).
QList<Device> usable(const QString &devicesOutput, const TvIdentity::Guids &guids = {});

// The best state adb lists for the TV `serial` names (usable before any other);
// none when it is not listed.
std::optional<State> stateOf(const QString &devicesOutput, const QString &serial, const TvIdentity::Guids &guids = {});

// The adb serial of a network TV typed as an address: the port 5555 is added
// when none is given.
QString connectAddress(const QString &address);

}
