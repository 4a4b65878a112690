#pragma once
#include <QString>
#include <optional>

#include "CmdResult.h"

// What adb and Android's tools answer, said as the parent reads it: plain
// Chinese, and what to do about it. The answer itself is for the run log;
// these words are for toasts, alerts and chat lines (the web services' are
// core/ServiceWords).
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
    hostUnknown,   // failed to resolve host: 'NAME' (this computer found no address for a name)
    localFileMissing, // adb: failed to stat X.apk: No such file or directory (a file on this computer)
    // Android's answers
    installRefused, // Failure [INSTALL_FAILED_… / INSTALL_PARSE_FAILED_…]
    deleteRefused,  // Failure [DELETE_FAILED_…]
    notInstalled,   // Unknown package / not installed for 0
    activityMissing, // Error type 3 / Activity class {…} does not exist
    nothingToOpen,  // unable to resolve Intent
    serviceMissing, // Error: Not found; no service started.
    inBackground,   // Error: app is in background uid null / uid UidRecord{…} (Android 8's start limit)
    serviceClosed,  // Error: Requires permission not exported from uid N (the service is the app's own)
    needsPermission, // Error: Requires permission android.permission.WRITE_SECURE_SETTINGS
    opUnknown,      // appops: Error: Unknown operation string: X / Bad operation #76
    opsLocked,      // appops: uid 2000 does not have android.permission.MANAGE_APP_OPS_MODES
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

// A command that ran out of time: "超时（N 秒没回应）".
QString timeoutText(const CmdResult &result);

}
