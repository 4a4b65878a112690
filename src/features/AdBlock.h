#pragma once
#include <QCoroTask>

#include "app/Outcome.h"
#include "tvlink/TvSession.h"

// The TV's ad block: Android's private DNS pointed at an ad-blocking resolver.
namespace AdBlock {

struct State {
    QString mode = QStringLiteral("未知"); // private_dns_mode
    QString host;                           // private_dns_specifier, empty when unset
    qint64 sdk = 0;                         // Android API level, 0 when unknown
    bool operator==(const State &) const = default;
};

// Private DNS points at the ad-blocking resolver.
bool isOn(const State &state);

struct Change {
    Outcome outcome;
    std::optional<State> readBack; // the TV's state after the change, when it was read
};

// How long Android gets to check a new resolver before the app looks whether
// names still resolve (3 s, times the command runner's time-limit scale).
int &settleMs();

QCoro::Task<TvRead<State>> read(TvSession tv);
// `sdk` is what the window last read; 1–27 cannot do private DNS. The TV
// must resolve the resolver's name before the switch, and still resolve
// names after it; otherwise its previous settings are put back.
QCoro::Task<Change> enable(TvSession tv, qint64 sdk, QString resolverHost);
QCoro::Task<Change> disable(TvSession tv);

}
