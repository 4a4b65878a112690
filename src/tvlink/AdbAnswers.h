#pragma once
#include <QString>

#include "CmdResult.h"
#include "core/Outcome.h"
#include <optional>

// Pure readers of what the adb client itself prints (its answer to a connect,
// its own error words) and of the refusal codes Android's package manager
// answers with. The bottom of the readers: they name kinds and call nothing
// above them; PlainWords says those kinds in the parent's words, and
// TvReadings builds its verdicts on both. Every sample above each reader's
// definition was printed by a real adb (tests/fixtures/tv holds more).
namespace AdbAnswers {

enum class Connect { connected, alreadyConnected, refused, authFailed, unreachable, failed };
// `adb connect` always exits 0: only its words tell.
Connect connectAnswer(const QString &text);

enum class Error { none, offline, unauthorized, notFound, noDevices, moreThanOne, closed, noDaemon, other };
// adb's own failure (on standard error, exit 1), by kind; none when it said none.
Error errorOf(const CmdResult &result);

// This adb does not have the command at all ("adb: unknown command mdns").
bool unknownCommand(const CmdResult &result);

// The refusal's code in a package manager answer ("INSTALL_FAILED_…",
// "INSTALL_PARSE_FAILED_…", "DELETE_FAILED_…"); none when it names none.
std::optional<QString> failureCode(const QString &text);

}
