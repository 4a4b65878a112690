#pragma once
#include <QString>
#include <optional>

#include "CmdResult.h"

// Pure readers of what adb prints about pairing with a TV's code (wireless
// debugging, Android 11+) and about its own abilities. Samples above each
// reader were printed by real adb clients.
namespace PairingAnswers {

// The major version of an adb client from `adb version`; none when unreadable.
std::optional<int> adbMajorVersion(const QString &versionOutput);
// adb 30 and later have `adb pair`.
bool canPair(int major);
// Whether the adb server answering `adb host-features` is as new as a
// pairing client: a server left running by adb 29 lacks sendrecv_v2, and
// refuses a pairing with "unknown host service".
bool serverCanPair(const QString &hostFeatures);

enum class Pair {
    paired,     // the TV took the code; `guid` names it
    failed,     // adb's one line for every failure: nothing there, a closed window, a wrong code
    tooOld,     // this adb has no pair command
    oldServer,  // the adb server is older than the client
    noCode,     // adb read no code
    other,
};
struct PairAnswer {
    Pair kind = Pair::other;
    QString guid; // "adb-<serial>-<6 letters>", only when paired
};
PairAnswer pairAnswer(const CmdResult &result);

// A TV's guid as adb and its announcement name it: "adb-" and letters, digits,
// '-', '_' or '.' (at most 64); none for anything else.
std::optional<QString> guidFrom(const QString &text);
// The guid inside an mDNS serial adb lists ("adb-XXXX-YYYYYY._adb-tls-connect._tcp",
// maybe with " (2)" after the guid); none for an address serial.
std::optional<QString> guidOfSerial(const QString &serial);

// The six digits a TV shows as its pairing code, as typed (full-width digits,
// spaces and dashes between them); none when it is not six digits.
std::optional<QString> pairingCode(const QString &typed);

}
