#include "TvReadings.h"

#include <QRegularExpression>

#include "AdbAnswers.h"
#include "PlainWords.h"
#include "core/TextUtil.h"

namespace TvReadings {

namespace {

// adb's own failures start a line of standard error with "error:" or "adb: ".
bool hasAdbErrorWords(const QString &err)
{
    for (const QString &line : err.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("error:")) || t.startsWith(QLatin1String("adb: ")))
            return true;
    }
    return false;
}

// Why the command did not do its work, as the parent reads it.
QString reason(const CmdResult &result) { return PlainWords::tvAnswer(result); }

}

Outcome commandVerdict(const CmdResult &result)
{
    if (result.stopped)
        return Outcome::cancelledByParent(QStringLiteral("已取消"));
    if (result.noAnswer)
        return Outcome::failure(reason(result), Outcome::Why::noAnswer);
    if (result.timedOut || result.code != 0 || hasAdbErrorWords(result.err))
        return Outcome::failure(reason(result));
    for (const QString &line : result.text().split(QLatin1Char('\n')))
        if (line.trimmed().startsWith(QLatin1String("Error")) || line.contains(QLatin1String("Exception")))
            return Outcome::failure(reason(result));
    if (unknownShellCommand(result))
        return Outcome::failure(reason(result));
    return Outcome::success();
}

std::optional<Outcome> firstFailure(std::initializer_list<const CmdResult *> results)
{
    for (const CmdResult *result : results)
        if (Outcome verdict = commandVerdict(*result); !verdict.ok)
            return verdict;
    return std::nullopt;
}

// /snap/…/scrcpy-server.jar: 1 file pushed. 2.1 MB/s (46144 bytes in 0.021s)
// adb: error: failed to copy 'a' to '/data/local/b': remote Permission denied
Outcome pushVerdict(const CmdResult &result)
{
    const QString said = result.text();
    const bool refused = said.contains(QLatin1String("failed to copy")) || said.contains(QLatin1String("adb: error"))
        || AdbAnswers::errorOf(result) != AdbAnswers::Error::none;
    if (result.timedOut || result.code != 0 || refused)
        return Outcome::failure(reason(result));
    return Outcome::success();
}

Outcome packageCommandVerdict(const CmdResult &result)
{
    if (const Outcome verdict = commandVerdict(result); !verdict.ok)
        return verdict;
    if (!result.text().contains(QLatin1String("Success")))
        return Outcome::failure(reason(result));
    return Outcome::success();
}

// Unknown command: get-role-holders
// cmd: Can't find service: role
bool unknownShellCommand(const CmdResult &result)
{
    const QString said = result.out + QLatin1Char('\n') + result.err;
    return said.contains(QLatin1String("Unknown command")) || said.contains(QLatin1String("Can't find service"));
}

Outcome readVerdict(const CmdResult &result)
{
    if (result.stopped)
        return Outcome::cancelledByParent(QStringLiteral("已取消"));
    if (result.noAnswer)
        return Outcome::failure(reason(result), Outcome::Why::noAnswer);
    if (result.timedOut || result.code == -1 || hasAdbErrorWords(result.err))
        return Outcome::failure(reason(result));
    return Outcome::success();
}

// The installed copy comes first; an updated system app lists its factory
// copy again under "Hidden system packages:". A version name may hold spaces:
//     versionName=11.0.62 (448-160311229)
std::optional<QString> versionName(const QString &dumpsysOutput)
{
    const QLatin1String marker("versionName=");
    const qsizetype at = dumpsysOutput.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    const qsizetype begin = at + marker.size();
    qsizetype end = dumpsysOutput.indexOf(QLatin1Char('\n'), begin);
    if (end < 0)
        end = dumpsysOutput.size();
    return dumpsysOutput.mid(begin, end - begin).trimmed();
}

QStringList trackNames(const QString &listing)
{
    QStringList names;
    for (QString piece : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (piece.endsWith(QLatin1Char('\r')))
            piece.chop(1);
        // ls's own complaints ("No such file or directory"; BusyBox: "ls: can't open '…': Permission denied").
        if (!piece.isEmpty() && !piece.contains(QLatin1String("No such")) && !piece.startsWith(QLatin1String("ls: ")))
            names.append(piece);
    }
    return names;
}

InstallAnswer installAnswer(const QString &text)
{
    if (text.contains(QLatin1String("Success")))
        return InstallAnswer::success;
    if (text.contains(QLatin1String("INSTALL_FAILED_UPDATE_INCOMPATIBLE"))
        || text.contains(QLatin1String("signatures do not match")))
        return InstallAnswer::signatureConflict;
    return InstallAnswer::failed;
}

std::optional<QString> installHint(const QString &text) { return PlainWords::installRefusal(text); }

QString installFailureText(const QString &answer, qsizetype)
{
    return QStringLiteral("安装失败：\n") + PlainWords::tvAnswer(answer);
}

// priority=0 preferredOrder=0 match=0x108000 specificIndex=-1 isDefault=true
// com.google.android.apps.tv.launcherx/.home.HomeActivity
// (two launchers, none preferred:)
// priority=0 preferredOrder=0 match=0x0 specificIndex=-1 isDefault=false
// android/com.android.internal.app.ResolverActivity
bool homeIsChooser(const QString &resolveOutput)
{
    return resolveOutput.contains(QLatin1String("ResolverActivity"))
        || resolveOutput.contains(QLatin1String("isDefault=false"));
}

std::optional<QString> homeActivity(const QString &resolveOutput)
{
    if (homeIsChooser(resolveOutput))
        return std::nullopt;
    // One candidate (resolve-activity), or several (query-activities): the
    // one of highest priority answers.
    static const QRegularExpression component(QStringLiteral("^[A-Za-z0-9_.]+/[A-Za-z0-9_.$]+$"));
    static const QRegularExpression priority(QStringLiteral("priority=(-?[0-9]+)"));
    std::optional<QString> best;
    qint64 bestPriority = 0;
    qint64 current = 0;
    for (const QString &raw : resolveOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString line = raw.trimmed();
        if (const QRegularExpressionMatch p = priority.match(line); p.hasMatch())
            current = p.captured(1).toLongLong();
        else if (component.match(line).hasMatch() && (!best || current > bestPriority)) {
            best = line;
            bestPriority = current;
        }
    }
    return best;
}

QString androidRelease(const QString &getpropOutput)
{
    static const QRegularExpression version(QStringLiteral("^[0-9A-Za-z.]{1,16}$"));
    const QString text = getpropOutput.trimmed();
    return version.match(text).hasMatch() ? text : QString();
}

bool unknownHost(const CmdResult &ping)
{
    return (ping.out + ping.err).contains(QLatin1String("unknown host"));
}

QString settingValue(const QString &text)
{
    return text == QLatin1String("null") ? QString() : text;
}

std::optional<QString> dnsMode(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

bool adBlockActive(const std::optional<QString> &mode, const QString &host)
{
    return mode == QLatin1String("hostname") && host.contains(QLatin1String("adguard"));
}

bool screensaverEnabled(const QString &text)
{
    return text.contains(QLatin1Char('1'));
}

qint64 sdkLevel(const QString &text)
{
    return TextUtil::decimalInt64(text).value_or(0);
}

// Broadcasting: Intent { act=… }
// Broadcast completed: result=0
// (refused:) Exception: java.lang.SecurityException: Permission Denial: …
bool broadcastCompleted(const QString &text)
{
    return text.contains(QLatin1String("Broadcast completed")) && !text.contains(QLatin1String("Exception"));
}

// Starting service: Intent { cmp=… }
// Stopping service: Intent { cmp=… } / Service stopped (stderr, exit 255 from Android 8)
// Service not stopped: was not running.
// Error: Not found; no service started.
ServiceAnswer serviceAnswer(const CmdResult &result)
{
    if (result.timedOut || !readVerdict(result).ok)
        return ServiceAnswer::failed;
    const QString said = result.out + QLatin1Char('\n') + result.err;
    if (said.contains(QLatin1String("was not running")))
        return ServiceAnswer::notRunning;
    if (said.contains(QLatin1String("Service stopped")))
        return ServiceAnswer::stopped;
    if (said.contains(QLatin1String("Not found")) || said.contains(QLatin1String("no service started")))
        return ServiceAnswer::missing;
    if (said.contains(QLatin1String("Exception")) || said.contains(QLatin1String("Error")))
        return ServiceAnswer::failed;
    if (said.contains(QLatin1String("Starting service")) && result.code == 0)
        return ServiceAnswer::started;
    return ServiceAnswer::failed;
}

// Starting: Intent { cmp=com.tv.brevant/.MainActivity }
// Warning: Activity not started, its current task has been brought to the front
// Error type 3 / Error: Activity class {…} does not exist.   (exit 0)
ActivityAnswer activityAnswer(const CmdResult &result)
{
    const QString said = result.out + QLatin1Char('\n') + result.err;
    if (said.contains(QLatin1String("does not exist")) || said.contains(QLatin1String("Error type 3")))
        return ActivityAnswer::missing;
    if (!commandVerdict(result).ok)
        return ActivityAnswer::failed;
    if (said.contains(QLatin1String("brought to the front")))
        return ActivityAnswer::broughtToFront;
    return ActivityAnswer::started;
}

bool overlayServiceListed(const QString &grepOutput)
{
    return !grepOutput.isEmpty();
}

QStringList mdnsServices(const QString &output)
{
    QStringList found;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.contains(QLatin1String("_adb")))
            found.append(QString(line).replace(QLatin1Char('\t'), QStringLiteral("  ")));
    return found;
}

namespace {

// "pkg/.Cls" as "pkg/pkg.Cls"; full names as they are.
QString fullComponent(const QString &name)
{
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    if (slash < 0 || slash + 1 >= name.size() || name.at(slash + 1) != QLatin1Char('.'))
        return name;
    return name.left(slash + 1) + name.left(slash) + name.mid(slash + 1);
}

}

bool screensaverIs(const QString &components, const QString &component)
{
    const QString wanted = fullComponent(component);
    for (const QString &one : components.split(QLatin1Char(',')))
        if (fullComponent(one.trimmed()) == wanted)
            return true;
    return false;
}

// secure screensaver_components         com.tv.brevant/.StudyDream
// secure screensaver_default_component  com.google.android.apps.tv.dreamx/.service.Backdrop
QString screensaverInUse(const QString &components, const QString &defaultComponent)
{
    return defaultComponent.isEmpty() ? components : defaultComponent;
}

//     mResumedActivity: ActivityRecord{1e44eb8 u0 com.xtc.watch/.view.home.activity.XtcHomeActivity t653}
//   topResumedActivity=ActivityRecord{340e8b5 u0 io.seika.evidence/.MainActivity} t293}
//   ResumedActivity: ActivityRecord{340e8b5 u0 io.seika.evidence/.MainActivity} t293}
// (before Android 4.2, no user: ActivityRecord{413cf978 com.android.launcher/com.android.launcher2.Launcher})
std::optional<QString> resumedActivity(const QString &dumpsysOutput)
{
    static const QRegularExpression record(
        QStringLiteral("ResumedActivity(?::|=)\\s*ActivityRecord\\{\\S+ (?:u\\d+ )?([A-Za-z0-9_.]+/[A-Za-z0-9_.$]+)[ }]"));
    const QRegularExpressionMatch m = record.match(TextUtil::headAndTail(dumpsysOutput, 64 * 1024));
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

bool activityInFront(const QString &dumpsysOutput, const QString &component)
{
    const std::optional<QString> front = resumedActivity(dumpsysOutput);
    return front && fullComponent(*front) == fullComponent(component);
}

namespace {

// "21085644" (KiB), or a size with its unit: "9.8G", "684K", "0".
std::optional<qint64> kilobytesOf(const QString &size, bool inBlocks)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,15})(\\.[0-9]{1,3})?([KMGT]?)$"));
    const QRegularExpressionMatch m = form.match(size);
    if (!m.hasMatch() || (inBlocks && (!m.captured(2).isEmpty() || !m.captured(3).isEmpty())))
        return std::nullopt;
    static const QString units = QStringLiteral("KMGT");
    const qsizetype unit = m.captured(3).isEmpty() ? (inBlocks ? 0 : -1) : units.indexOf(m.captured(3));
    double value = (m.captured(1) + m.captured(2)).toDouble();
    if (unit < 0)
        value /= 1024; // a plain number of bytes
    for (qsizetype i = 0; i < unit; ++i)
        value *= 1024;
    return qint64(value + 0.5);
}

}

std::optional<qint64> freeKilobytes(const QString &dfOutput, const QString &mount)
{
    const QStringList lines = dfOutput.split(QLatin1Char('\n'));
    qsizetype freeColumn = -1;
    bool inBlocks = false;
    for (const QString &line : lines) {
        const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.value(0) == QLatin1String("Filesystem")) {
            freeColumn = words.indexOf(QLatin1String("Available"));
            if (freeColumn < 0)
                freeColumn = words.indexOf(QLatin1String("Avail"));
            if (freeColumn < 0)
                freeColumn = words.indexOf(QLatin1String("Free"));
            inBlocks = words.contains(QLatin1String("1K-blocks"));
            continue;
        }
        if (freeColumn < 0 || words.size() <= freeColumn)
            continue;
        // toybox names the mount last, toolbox first.
        if (words.last() != mount && words.first() != mount)
            continue;
        return kilobytesOf(words.at(freeColumn), inBlocks);
    }
    return std::nullopt;
}

}
