#pragma once
#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "TvSession.h"
#include "core/Outcome.h"
#include "core/StopSwitch.h"

// Pairing this computer with a TV that shows a code (无线调试 → 使用配对码配对设备,
// Android 11+), with the adb the app runs. adb prints one line for every
// failure, so the app tells them apart itself: whether the pairing address
// answers at all, before and after.
namespace WirelessPairing {

// What the app's adb can do, read once per adb (`adb version`).
struct Abilities {
    std::optional<int> major; // none when adb did not say
    bool canPair = false;
};
QCoro::Task<Abilities> abilities(QString adbPath);

// The one command that gives this computer an adb that pairs.
QString newerAdbCommand();
// Why this adb cannot pair, with that command.
QString tooOldSentence(const std::optional<int> &major);

// An adb server left on the app's port by an older adb cannot pair (adb
// 34's client talks to it without restarting it): it is restarted before a
// pairing. True when it was.
QCoro::Task<bool> renewOldServer(QString adbPath, TvPort &port);

// How long a pairing may take: adb waits for ever on a port that accepts
// and stays silent (20 s; tests shorten it).
int &pairLimitMs();
// How long the knock on the pairing address waits (1.5 s).
int &knockLimitMs();

// Pairs with the TV at `address` ("IP:port", as the TV shows it) with its
// six-digit `code`, which goes to adb on standard input only (never on a
// command line, never into a log). Success carries the TV's guid.
QCoro::Task<Result<QString>> pair(QString adbPath, TvPort &port, QString address, QString code,
                                  std::shared_ptr<StopSwitch> stop = nullptr);

}
