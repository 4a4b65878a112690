#pragma once
#include <QString>

#include "CmdResult.h"
#include "core/Outcome.h"

// Pure readers of what the adb client itself prints: its answer to a
// connect, its own error words, a push. Every sample above each reader's
// definition was printed by a real adb (tests/fixtures/tv holds more).
namespace AdbAnswers {

enum class Connect { connected, alreadyConnected, refused, authFailed, unreachable, failed };
// `adb connect` always exits 0: only its words tell.
Connect connectAnswer(const QString &text);

enum class Error { none, offline, unauthorized, notFound, noDevices, moreThanOne, closed, noDaemon, other };
// adb's own failure (on standard error, exit 1), by kind; none when it said none.
Error errorOf(const CmdResult &result);

// `adb push`: one file copied, or adb's "failed to copy … remote …" (the
// failure says why in the parent's words).
Outcome pushVerdict(const CmdResult &result);

// This adb does not have the command at all ("adb: unknown command mdns").
bool unknownCommand(const CmdResult &result);

}
