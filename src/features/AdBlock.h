#pragma once
#include <QCoroTask>

#include "core/Outcome.h"
#include "tvlink/TvSession.h"

// The TV's ad block: Android's private DNS pointed at an ad-blocking resolver.
namespace AdBlock {

struct State {
    std::optional<QString> mode; // private_dns_mode, none when the TV said nothing
    QString host;                           // private_dns_specifier, empty when unset
    qint64 sdk = 0;                         // Android API level, 0 when unknown
    bool operator==(const State &) const = default;
};

// Private DNS points at the ad-blocking resolver.
bool isOn(const State &state);

// How long Android gets to check a new resolver before the app looks whether
// names still resolve (3 s, times the command runner's time-limit scale).
int &settleMs();

QCoro::Task<Result<State>> read(TvSession tv);

// Why a TV of API level `sdk` cannot have the ad block (1–27 has no private
// DNS); none when it can or the level is not known.
std::optional<Outcome> refusal(qint64 sdk);
// `sdk` is what the window last read; 1–27 cannot do private DNS. The TV
// must resolve the resolver's name before the switch, and still resolve
// names after it; otherwise its previous settings are put back. Each change
// comes with the TV's state read back afterwards, when it could be read.
QCoro::Task<Result<State>> enable(TvSession tv, qint64 sdk, QString resolverHost);
QCoro::Task<Result<State>> disable(TvSession tv);

// A TV found back on the resolver after an order that never checked it (a
// drop cut it short): names must resolve there, or `old` (mode and host, as
// the TV had them before) is put back. Success: the resolver works; failure:
// it did not, with what was done about it in the parent's words.
QCoro::Task<Result<State>> confirmOrPutBack(TvSession tv, QString resolverHost, State old);

}
