#pragma once
#include <initializer_list>
#include <QString>
#include <QStringList>
#include <optional>

#include "CmdResult.h"
#include "core/Outcome.h"

// Pure readers of what the TV prints back to adb and shell commands. Every
// decision the app takes on the TV's words is made here.
namespace TvReadings {

// The word after "versionName=" in `dumpsys package … | grep versionName`;
// none when the package is not installed.
std::optional<QString> versionName(const QString &dumpsysOutput);

// One name per line of `ls -1`; error lines that reach the output are dropped,
// and a TV that ends its lines with CR LF is read the same.
QStringList trackNames(const QString &listing);

// Whether an adb command aimed at the TV did its work, from its exit status,
// the parent's 取消 (a cancelled outcome: nothing was refused),
// a time-out, adb's own error words on standard error and the "Error" lines
// Android's tools print (some exit 0 anyway). A failure's reason is what adb
// or the TV said, in the parent's words (PlainWords::tvAnswer).
Outcome commandVerdict(const CmdResult &result);
// The verdict of the first of several commands that did not do their work;
// none when all did.
std::optional<Outcome> firstFailure(std::initializer_list<const CmdResult *> results);

// Whether a read reached the TV: a failure when the TV was not reached or did
// not answer in time, cancelled when the parent stopped it. A command that ran on the TV and exited non-zero
// (grep, ls) is an answer, not a failed read.
Outcome readVerdict(const CmdResult &result);

// The TV's tools do not know the command (an older Android).
bool unknownShellCommand(const CmdResult &result);

// `adb push`: one file copied, or adb's "failed to copy … remote …" (the
// failure says why in the parent's words).
Outcome pushVerdict(const CmdResult &result);

// Whether `adb uninstall` (or another package command that answers
// "Success") did its work.
Outcome packageCommandVerdict(const CmdResult &result);

// What `adb install` answered (its trimmed output and error text).
enum class InstallAnswer { success, signatureConflict, failed };
InstallAnswer installAnswer(const QString &text);

// A hint in Chinese for Android's install refusal named in `text` (TCL's
// verification failure, Xiaomi's user restriction, too little storage, …);
// none when the text names no refusal the app knows.
std::optional<QString> installHint(const QString &text);

// The alert for a refused install: "安装失败：", a line break and why in the
// parent's words (the hint, when the refusal is one the app knows). adb's
// own answer is not quoted: the install command's output is in the run log.
// `tailLength` no longer matters.
QString installFailureText(const QString &answer, qsizetype tailLength);

// The launcher that answers the home intent, from `cmd package
// resolve-activity --brief …` (its last line naming a component); none when
// the TV could not say, or when nothing is preferred and the TV would ask
// (the chooser, android/…ResolverActivity, or an answer with isDefault=false).
std::optional<QString> homeActivity(const QString &resolveOutput);
// The same answer names the launcher chooser: no home screen is preferred.
bool homeIsChooser(const QString &resolveOutput);

// `am startservice` / `am stopservice`. From Android 8 `am` exits 255 for
// "Service stopped" too: the words decide, the exit status only when there
// are none.
enum class ServiceAnswer { started, stopped, notRunning, missing, failed };
ServiceAnswer serviceAnswer(const CmdResult &result);

// `am start -n …`: started, or its task brought to the front; "Error type 3"
// (no such activity) exits 0.
enum class ActivityAnswer { started, broughtToFront, missing, failed };
ActivityAnswer activityAnswer(const CmdResult &result);

// `getprop ro.build.version.release`: "11", "8.1.0", …; empty for anything
// that does not look like a version.
QString androidRelease(const QString &getpropOutput);

// The space left on a mount, in KiB, from `df` as Android prints it: toybox
// (Android 7 and later) in 1K blocks, or with -h sizes,
//   Filesystem     1K-blocks    Used Available Use% Mounted on
//   /dev/block/dm-5  25656980 4571336  21085644  18% /data
// and the older toolbox, which names the mount first and has no options,
//   Filesystem               Size     Used     Free   Blksize
//   /data                   21.9G    12.1G     9.8G   4096
// None when the mount is not listed or its row cannot be read.
std::optional<qint64> freeKilobytes(const QString &dfOutput, const QString &mount);

// `ping` said the name does not resolve ("unknown host"); an answer that
// only lost its packets still resolved.
bool unknownHost(const CmdResult &ping);

// A `settings get` value: Android prints "null" for a setting never written.
QString settingValue(const QString &text);

// `private_dns_mode` as read: none when the TV said nothing ("null", a
// setting never written, is what it said).
std::optional<QString> dnsMode(const QString &text);

// Private DNS set to a hostname of the ad-blocking resolver.
bool adBlockActive(const std::optional<QString> &mode, const QString &host);

// `screensaver_enabled` counts as on when its value has a 1 in it.
bool screensaverEnabled(const QString &text);
// Whether `screensaver_components` (comma-separated, as `settings get`
// prints it) names this component, in its short or its full form:
// "com.tv.brevant/.StudyDream" or "com.tv.brevant/com.tv.brevant.StudyDream".
bool screensaverIs(const QString &components, const QString &component);

// The API level from `getprop ro.build.version.sdk`; 0 when unreadable.
qint64 sdkLevel(const QString &text);

// `am broadcast` delivered the intent: Android confirms it (even when no
// app receives it) and raised no exception.
bool broadcastCompleted(const QString &text);

// The screensaver in use: Google TV 12 and 14 show the one in
// `screensaver_default_component`, so where the TV has that setting it is the
// one read; elsewhere `screensaver_components`. Both as `settings get` prints
// them, empty for "null".
QString screensaverInUse(const QString &components, const QString &defaultComponent);

// The activity in front, from `dumpsys activity activities | grep
// ResumedActivity` (Android 10 and later print topResumedActivity= and
// ResumedActivity:, older ones mResumedActivity:), as printed
// ("com.ticara.screensaver/.FlipClockDream$MainActivity"); none when no line
// names one.
std::optional<QString> resumedActivity(const QString &dumpsysOutput);
// Whether that answer names this activity, in its short or its full form.
bool activityInFront(const QString &dumpsysOutput, const QString &component);

// `dumpsys activity services … | grep OverlayClockService` found the service.
bool overlayServiceListed(const QString &grepOutput);

// The adb services in `adb mdns services`: lines naming "_adb", with each tab
// shown as two spaces, in output order.
QStringList mdnsServices(const QString &output);

}
