// cmd package (pm) and cmd role: packages, and which activity is the TV's home.
#include "ApkFile.h"
#include "ShellRun.h"

namespace TvSim {

namespace {

constexpr int kHomeRole = 29; // Android 10: the home role and `cmd role`

QString packageOf(const QString &component) { return component.section(QLatin1Char('/'), 0, 0); }

// Every activity that answers the HOME intent: the system's launcher and
// each installed launcher.
QStringList launchers(const TvState &tv)
{
    QStringList found{tv.launcher};
    for (const Package &p : tv.packages)
        if (!p.home.isEmpty())
            found.append(qualifiedComponent(p.home));
    return found;
}

// The home activity, or none when Android would ask which launcher to use.
std::optional<QString> home(const TvState &tv)
{
    if (!tv.homeActivity.isEmpty() && tv.hasComponent(tv.homeActivity))
        return tv.homeActivity;
    const QStringList candidates = launchers(tv);
    if (candidates.size() == 1)
        return candidates.first();
    return std::nullopt;
}

// The activity a package opens as home: its launcher activity, else (an app
// this simulation does not list among launchers, such as Brevant) its first one.
QString homeOfPackage(const TvState &tv, const QString &package)
{
    if (package == packageOf(tv.launcher))
        return tv.launcher;
    const auto it = tv.packages.constFind(package);
    if (it == tv.packages.cend())
        return QString();
    if (!it->home.isEmpty())
        return qualifiedComponent(it->home);
    return it->components.value(0);
}

void setHomeActivity(Run &r)
{
    const QString component = qualifiedComponent(r.args.last());
    if (r.tv.faults.rejectSetHomeActivity)
        r.fail(QStringLiteral("Unknown command: set-home-activity\n"), 255);
    else if (r.tv.faults.refuseSetHome)
        r.fail(QStringLiteral("Error: Failed to set default home.\n"), 255);
    else if (!r.tv.hasComponent(component))
        r.fail(QStringLiteral("Error: component ") + component + QStringLiteral(" not found\n"), 255);
    else {
        if (!r.tv.faults.launcherKeepsHome)
            r.tv.homeActivity = component;
        r.out(QStringLiteral("Success\n"));
    }
}

void resolveActivity(Run &r)
{
    if (!r.args.contains(QStringLiteral("android.intent.category.HOME"))) {
        r.out(QStringLiteral("No activity found\n"));
        return;
    }
    if (const auto component = home(r.tv))
        r.out(QStringLiteral("priority=0 preferredOrder=0 match=0x108000 specificIndex=-1 isDefault=true\n")
              + shortComponent(*component) + QLatin1Char('\n'));
    else // two launchers and none preferred: Android's chooser
        r.out(QStringLiteral("priority=0 preferredOrder=0 match=0x0 specificIndex=-1 isDefault=false\n"
                             "android/com.android.internal.app.ResolverActivity\n"));
}

}

void packageCommand(Run &r, qsizetype first)
{
    const QString verb = r.arg(first);
    if (verb == QLatin1String("set-home-activity")) {
        setHomeActivity(r);
    } else if (verb == QLatin1String("resolve-activity")) {
        resolveActivity(r);
    } else if (verb == QLatin1String("uninstall")) {
        const QString answer = PackageManager::uninstall(r.tv, r.args.last());
        r.out(answer + QLatin1Char('\n'));
        r.result.exitCode = answer == QLatin1String("Success") ? 0 : 1;
    } else if (verb == QLatin1String("list") && r.arg(first + 1) == QLatin1String("packages")) {
        for (const QString &name : r.tv.packages.keys())
            r.out(QStringLiteral("package:") + name + QLatin1Char('\n'));
    } else {
        r.fail(QStringLiteral("Unknown command: ") + verb + QLatin1Char('\n'), 255);
    }
}

// cmd role VERB [--user N] ROLE [PACKAGE]: only the home role changes anything here.
void roleCommand(Run &r)
{
    if (r.tv.sdk() < kHomeRole) {
        r.fail(QStringLiteral("cmd: Can't find service: role\n"), 20);
        return;
    }
    QStringList words = r.args.mid(3);
    if (const qsizetype user = words.indexOf(QStringLiteral("--user")); user >= 0)
        words.remove(user, std::min<qsizetype>(2, words.size() - user));
    const QString verb = r.arg(2);
    const bool homeRole = words.value(0) == QLatin1String("android.app.role.HOME");
    const QString package = words.value(1);
    if (verb == QLatin1String("get-role-holders")) {
        const auto holder = homeRole ? home(r.tv) : std::nullopt;
        r.out((holder ? packageOf(*holder) : QString()) + QLatin1Char('\n'));
    } else if (verb == QLatin1String("add-role-holder")) {
        const QString activity = homeOfPackage(r.tv, package);
        if (homeRole && activity.isEmpty())
            r.fail(QStringLiteral("Exception occurred while executing 'add-role-holder':\n"
                                  "java.lang.RuntimeException: Failed\n"), 255);
        else if (homeRole)
            r.tv.homeActivity = activity;
    } else if (verb == QLatin1String("remove-role-holder")) {
        if (homeRole && packageOf(r.tv.homeActivity) == package)
            r.tv.homeActivity.clear();
    } else {
        r.fail(QStringLiteral("Unknown command: ") + verb + QLatin1Char('\n'), 255);
    }
}

}
