// am: activities, services and broadcasts, answered as Android prints them.
// From Android 8 (API 26) am runs through the shell-command framework: its
// service answers go to standard error and it exits 255 (-1) whatever
// happened; before that the same words came on standard output with exit 0.
#include "ShellRun.h"

#include <QDateTime>

namespace TvSim {

namespace {

constexpr int kShellCommandFramework = 26;
constexpr int kReceiverFromShell = 0x400000; // added to every broadcast am sends from Android 8

// The component named by -n, or given alone as the last word ("am start pkg/.Cls").
struct Target {
    QString component; // fully qualified; empty when none
    bool launcherIntent = false; // am start given a component alone: a launcher's intent
};

Target targetOf(const Run &r)
{
    const QString verb = r.arg(1);
    if (const QString n = r.option(QStringLiteral("-n")); !n.isEmpty())
        return {qualifiedComponent(n), false};
    const QString last = verb != QLatin1String("broadcast") && r.args.size() > 2 ? r.args.last() : QString();
    if (last.contains(QLatin1Char('/')) && !last.startsWith(QLatin1Char('-')))
        return {qualifiedComponent(last), verb == QLatin1String("start") || verb == QLatin1String("start-activity")};
    return {};
}

// "Intent { act=… cat=[…] flg=0x… cmp=… (has extras) }"
QString intentText(const Run &r, const Target &target, int addedFlags = 0)
{
    QString action = r.option(QStringLiteral("-a"));
    QString category = r.option(QStringLiteral("-c"));
    if (target.launcherIntent) {
        action = QStringLiteral("android.intent.action.MAIN");
        category = QStringLiteral("android.intent.category.LAUNCHER");
    }
    QString text = QStringLiteral("Intent { ");
    if (!action.isEmpty())
        text += QStringLiteral("act=") + action + QLatin1Char(' ');
    if (!category.isEmpty())
        text += QStringLiteral("cat=[") + category + QStringLiteral("] ");
    const int flags = r.option(QStringLiteral("-f")).toInt(nullptr, 0) | addedFlags;
    if (flags != 0)
        text += QStringLiteral("flg=0x") + QString::number(flags, 16) + QLatin1Char(' ');
    if (!target.component.isEmpty())
        text += QStringLiteral("cmp=") + shortComponent(target.component) + QLatin1Char(' ');
    if (r.args.contains(QStringLiteral("--es")) || r.args.contains(QStringLiteral("-e")))
        text += QStringLiteral("(has extras) ");
    return text + QLatin1Char('}');
}

// A service answer: on standard error with exit 255 from Android 8, else on
// standard output with exit 0.
void serviceAnswer(Run &r, const QString &line)
{
    if (r.tv.sdk() >= kShellCommandFramework)
        r.fail(line + QLatin1Char('\n'), 255);
    else
        r.out(line + QLatin1Char('\n'));
}

void broadcastToReceiver(Run &r, const QString &component)
{
    if (component != qualifiedComponent(QStringLiteral("com.tv.brevant/.ConfigReceiver")) || !r.tv.hasComponent(component))
        return;
    const qsizetype at = r.args.indexOf(QStringLiteral("--es"));
    if (at < 0 || r.arg(at + 1) != QLatin1String("config_b64"))
        return;
    const auto decoded = QByteArray::fromBase64Encoding(r.arg(at + 2).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return;
    r.tv.receivedConfig = QString::fromUtf8(*decoded);
    ++r.tv.configsReceived;
}

// Without -W, am start reports what went wrong on standard error and still exits 0.
void start(Run &r, const Target &target)
{
    const QString intent = intentText(r, target);
    r.out(QStringLiteral("Starting: ") + intent + QLatin1Char('\n'));
    if (target.component.isEmpty())
        r.err(QStringLiteral("Error: Activity not started, unable to resolve ") + intent + QLatin1Char('\n'));
    else if (!r.tv.hasComponent(target.component))
        r.err(QStringLiteral("Error type 3\nError: Activity class {%1} does not exist.\n").arg(target.component));
    else if (r.tv.front() == target.component)
        r.err(QStringLiteral("Warning: Activity not started, its current task has been brought to the front\n"));
    else if (r.tv.faults.activityDelayMs > 0) {
        r.tv.comingToFront = target.component;
        r.tv.frontAtMs = QDateTime::currentMSecsSinceEpoch() + r.tv.faults.activityDelayMs;
    } else
        r.tv.foreground = target.component;
}

// Why Android refuses to start the service; empty when it starts it. From
// Android 8 an app's service starts only while the app is in front: a TV that
// brings activities up slowly (faults.activityDelayMs) refuses it until then.
QString serviceRefusal(Run &r, const Target &target)
{
    const QString refuse = r.tv.faults.refuseService;
    if (refuse == QLatin1String("background"))
        return QStringLiteral("Error: app is in background uid null");
    if (refuse == QLatin1String("background-uid"))
        return QStringLiteral("Error: app is in background uid UidRecord{e6adf73 u0a294 CAC  bg:+15m26s630ms idle change:idle procs:1 seq(0,0,0)}");
    if (refuse == QLatin1String("not-exported"))
        return QStringLiteral("Error: Requires permission not exported from uid 10123");
    if (refuse == QLatin1String("permission"))
        return QStringLiteral("Error: Requires permission android.permission.WRITE_SECURE_SETTINGS");
    const QString package = target.component.section(QLatin1Char('/'), 0, 0);
    if (r.tv.faults.activityDelayMs > 0 && r.tv.sdk() >= kShellCommandFramework
        && !r.tv.front().startsWith(package + QLatin1Char('/')))
        return QStringLiteral("Error: app is in background uid null");
    return {};
}

}

void amCommand(Run &r)
{
    const QString verb = r.arg(1);
    const Target target = targetOf(r);
    if (verb == QLatin1String("start") || verb == QLatin1String("start-activity")) {
        start(r, target);
    } else if (verb == QLatin1String("startservice") || verb == QLatin1String("start-service")
               || verb == QLatin1String("start-foreground-service")) {
        r.out(QStringLiteral("Starting service: ") + intentText(r, target) + QLatin1Char('\n'));
        if (!r.tv.hasComponent(target.component))
            serviceAnswer(r, QStringLiteral("Error: Not found; no service started."));
        else if (const QString refused = serviceRefusal(r, target); !refused.isEmpty())
            serviceAnswer(r, refused);
        else
            r.tv.runningServices.insert(target.component);
    } else if (verb == QLatin1String("stopservice") || verb == QLatin1String("stop-service")) {
        r.out(QStringLiteral("Stopping service: ") + intentText(r, target) + QLatin1Char('\n'));
        serviceAnswer(r, r.tv.runningServices.remove(target.component) ? QStringLiteral("Service stopped")
                                                                       : QStringLiteral("Service not stopped: was not running."));
    } else if (verb == QLatin1String("broadcast")) {
        const int added = r.tv.sdk() >= kShellCommandFramework ? kReceiverFromShell : 0;
        r.out(QStringLiteral("Broadcasting: ") + intentText(r, target, added) + QLatin1Char('\n'));
        broadcastToReceiver(r, target.component);
        r.out(QStringLiteral("Broadcast completed: result=0\n"));
    } else if (verb == QLatin1String("force-stop")) {
        if (r.tv.front().startsWith(r.arg(2) + QLatin1Char('/')))
            r.tv.foreground.clear();
        if (r.tv.comingToFront.startsWith(r.arg(2) + QLatin1Char('/')))
            r.tv.comingToFront.clear();
    } else {
        r.fail(QStringLiteral("Error: Unknown command: ") + verb + QLatin1Char('\n'), 255);
    }
}

}
