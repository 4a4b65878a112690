#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

#include "CmdResult.h"

// What adb, Android's tools and the app's web services answer, said as the
// parent reads it: plain Chinese, and what to do about it. The answer itself
// is for the run log; these words are for toasts, alerts and chat lines.
// Pure; everything read here comes from outside and is treated as hostile
// (bounded, never shown as markup).
namespace PlainWords {

// Why a command aimed at the TV did not do its work, by kind.
enum class Tv {
    // adb and the connection
    offline,       // error: device offline
    unauthorized,  // device unauthorized / failed to authenticate
    notFound,      // error: device 'X' not found
    noDevices,     // error: no devices/emulators found
    moreThanOne,   // error: more than one device/emulator
    closed,        // error: closed
    noDaemon,      // * cannot start server / cannot connect to daemon
    refused,       // connect: Connection refused (10061)
    unreachable,   // connect: timed out (10060), no route to host
    cannotConnect, // connect: any other "cannot connect to"
    adbLacks,      // this computer's adb has no such command (adb: unknown command mdns)
    // Android's answers
    installRefused, // Failure [INSTALL_FAILED_… / INSTALL_PARSE_FAILED_…]
    deleteRefused,  // Failure [DELETE_FAILED_…]
    notInstalled,   // Unknown package / not installed for 0
    activityMissing, // Error type 3 / Activity class {…} does not exist
    nothingToOpen,  // unable to resolve Intent
    serviceMissing, // Error: Not found; no service started.
    notAllowed,     // SecurityException / Permission Denial
    noAccess,       // a file: Permission denied / Operation not permitted / Read-only file system
    storageFull,    // No space left on device
    noSuchFile,     // No such file or directory
    unsupported,    // cmd: Can't find service / Unknown command / sh: X: not found
    exception,      // any other Java exception
    // no words to go on
    timedOut,      // the time limit ran out
    silent,        // the TV did not answer at all (asleep)
    appSaid,       // no child ran: the app's own words (adb missing, not executable)
    noReason,      // a failed exit status and nothing printed
    unknown,       // words this table does not know: "电视回答：" and the line
};

// What kind of failure the answer names. An answer that names none (say,
// "Success") is `unknown`; the caller decides whether it failed at all.
Tv kindOf(const CmdResult &result);

// The sentence for a failed TV command.
QString tvAnswer(const CmdResult &result);
// The same for words alone (adb's trimmed output and error text), as a
// command that exited 1.
QString tvAnswer(const QString &said);

// A refused install's explanation (TCL's verification, Xiaomi's USB install
// switch, too little storage, …); none when the text names no refusal the
// app knows.
std::optional<QString> installRefusal(const QString &text);

// The app's web services, each named in its words.
enum class Service { ai, agent, update };

// An HTTP answer that is not what was asked for: what its status means for
// the parent (401/403 a refused key, 402 no credit, 429 too many requests,
// 404, 408/504 too slow, 5xx down), else "<service>回答（N）：" and the
// service's own short message (a JSON error's message, an HTML page's
// <title>, or the first line), never markup.
QString serviceAnswer(Service service, int status, const QByteArray &body);

// An error message carried in a service's JSON answer, said plainly: known
// complaints (an unknown model, a refused key, the rate limit, no credit) in
// their words, anything else as "<service>回答：" and its first line.
QString serviceMessage(Service service, const QString &message);

// A command that ran out of time: "超时（N 秒没回应）".
QString timeoutText(const CmdResult &result);

// The first line of `text` that says something, as it may be shown inside a
// sentence: control and direction characters dropped, blanks joined, at most
// `most` characters (then "…").
QString shownLine(const QString &text, qsizetype most = 80);

}
