#include "TvShell.h"

#include <QRegularExpression>

#include "ShellParser.h"
#include "ShellRun.h"

namespace TvSim {

QString shortComponent(const QString &qualified)
{
    const QString package = qualified.section(QLatin1Char('/'), 0, 0);
    const QString cls = qualified.section(QLatin1Char('/'), 1);
    if (cls.startsWith(package + QLatin1Char('.')))
        return package + QLatin1Char('/') + cls.mid(package.size());
    return qualified;
}

namespace {


QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QStringList expandGlob(const TvState &tv, const Word &word)
{
    if (!word.glob)
        return {word.text};
    const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QRegularExpression::wildcardToRegularExpression(
            word.text, QRegularExpression::UnanchoredWildcardConversion)));
    QStringList matches;
    for (auto it = tv.files.cbegin(); it != tv.files.cend(); ++it)
        if (pattern.match(it.key()).hasMatch())
            matches.append(it.key());
    matches.sort();
    return matches.isEmpty() ? QStringList{word.text} : matches;
}

bool writeBlocked(const TvState &tv, const QString &key)
{
    if (tv.faults.ignorePrivateDnsWrites && key.startsWith(QLatin1String("private_dns_")))
        return true;
    return tv.faults.vendorOverridesScreensaver && key.startsWith(QLatin1String("screensaver_"));
}

void settingsCommand(Run &r)
{
    const QString verb = r.arg(1);
    QMap<QString, QString> *table = r.tv.settingsTable(r.arg(2));
    if (!table || r.args.size() < 4) {
        r.fail(QStringLiteral("usage:  settings [--user <USER_ID> | current] get namespace key\n"), 1);
        return;
    }
    const QString key = r.arg(3);
    if (verb == QLatin1String("get")) {
        r.out(table->value(key, QStringLiteral("null")) + QLatin1Char('\n'));
    } else if (verb == QLatin1String("put")) {
        if (!writeBlocked(r.tv, key))
            table->insert(key, r.arg(4));
    } else if (verb == QLatin1String("delete")) {
        r.out(table->remove(key) ? QStringLiteral("Deleted 1 rows\n") : QStringLiteral("Deleted 0 rows\n"));
    } else {
        r.fail(QStringLiteral("Invalid command: ") + verb + QLatin1Char('\n'), 1);
    }
}

// Android's ping: the TV has no route out here, so a name it resolves gets
// no answer (exit 1); a name it cannot resolve is an unknown host (exit 2).
void pingCommand(Run &r)
{
    const QString host = r.args.last();
    const bool dnsBroken = r.tv.global.value(QStringLiteral("private_dns_mode")) == QLatin1String("hostname")
        && !r.tv.faults.resolverThatFails.isEmpty()
        && r.tv.global.value(QStringLiteral("private_dns_specifier")) == r.tv.faults.resolverThatFails;
    if (dnsBroken || r.tv.faults.unknownHosts.contains(host)) {
        r.fail(QStringLiteral("ping: unknown host ") + host + QLatin1Char('\n'), 2);
        return;
    }
    r.out(QStringLiteral("PING %1 (203.0.113.7) 56(84) bytes of data.\n\n--- %1 ping statistics ---\n"
                         "1 packets transmitted, 0 received, 100% packet loss, time 0ms\n\n").arg(host));
    r.result.exitCode = 1;
}

// toybox's df for the data partition, in 1K blocks.
void dfCommand(Run &r)
{
    if (r.arg(1) != QLatin1String("/data")) {
        r.fail(QStringLiteral("df: ") + r.arg(1) + QStringLiteral(": No such file or directory\n"), 1);
        return;
    }
    const qint64 size = r.tv.dataSizeKb, free = std::min(r.tv.dataFreeKb, size);
    r.out(QStringLiteral("Filesystem       1K-blocks    Used Available Use% Mounted on\n"
                         "/dev/block/dm-5  %1 %2  %3  %4% /data\n")
              .arg(size)
              .arg(size - free)
              .arg(free)
              .arg(size > 0 ? (size - free) * 100 / size : 0));
}

void getpropCommand(Run &r)
{
    if (r.args.size() < 2) {
        for (auto it = r.tv.properties.cbegin(); it != r.tv.properties.cend(); ++it)
            r.out(QStringLiteral("[%1]: [%2]\n").arg(it.key(), it.value()));
        return;
    }
    r.out(r.tv.properties.value(r.arg(1)) + QLatin1Char('\n'));
}

// appops set PKG OP MODE; a TV may not know the op, or may not let the shell set modes.
void appopsSet(Run &r)
{
    if (r.tv.faults.refuseAppOps == QLatin1String("unknown")) {
        r.fail(QStringLiteral("Error: Unknown operation string: ") + r.arg(3) + QLatin1Char('\n'), 255);
        return;
    }
    if (r.tv.faults.refuseAppOps == QLatin1String("locked")) {
        r.fail(QStringLiteral("Exception occurred while executing 'set':\njava.lang.SecurityException: uid 2000 does not have "
                              "android.permission.MANAGE_APP_OPS_MODES.\n\tat android.app.ContextImpl.enforce(ContextImpl.java:2073)\n"),
               255);
        return;
    }
    r.tv.appOps.insert(r.arg(2) + QLatin1Char(' ') + r.arg(3), r.arg(4));
}

void dumpsysCommand(Run &r)
{
    if (r.arg(1) == QLatin1String("package")) {
        const auto it = r.tv.packages.constFind(r.arg(2));
        if (it == r.tv.packages.cend()) {
            r.out(QStringLiteral("Dexopt state:\n  Unable to find package: %1\n\nCompiler stats:\n"
                                 "  Unable to find package: %1\n").arg(r.arg(2)));
            return;
        }
        r.out(QStringLiteral("Packages:\n  Package [%1] (5e1f0a7):\n    userId=10085\n    versionCode=%2 minSdk=21 "
                             "targetSdk=29\n    versionName=%3\n    signatures=[%4]\n")
                  .arg(it->name)
                  .arg(it->versionCode)
                  .arg(it->versionName, it->signer));
        // An updated system app: the factory copy is listed after the update.
        if (!it->factoryVersionName.isEmpty())
            r.out(QStringLiteral("\nHidden system packages:\n  Package [%1] (2b7c9e0):\n    userId=10085\n"
                                 "    versionName=%2\n").arg(it->name, it->factoryVersionName));
    } else if (r.arg(1) == QLatin1String("activity") && r.arg(2) == QLatin1String("activities")) {
        // The activity in front, as Android 10+ (topResumedActivity=, ResumedActivity:) or older (mResumedActivity:) name it.
        r.out(QStringLiteral("ACTIVITY MANAGER ACTIVITIES (dumpsys activity activities)\nDisplay #0 (activities from top to bottom):\n"));
        if (const QString front = r.tv.front(); !front.isEmpty()) {
            const QString record = QStringLiteral("ActivityRecord{7c1d2e u0 %1 t12}").arg(shortComponent(front));
            if (r.tv.sdk() >= 29)
                r.out(QStringLiteral("    topResumedActivity=") + record + QStringLiteral("\n  ResumedActivity: ") + record + QLatin1Char('\n'));
            else
                r.out(QStringLiteral("    mResumedActivity: ") + record + QLatin1Char('\n'));
        }
    } else if (r.arg(1) == QLatin1String("activity") && r.arg(2) == QLatin1String("services")) {
        r.out(QStringLiteral("ACTIVITY MANAGER SERVICES (dumpsys activity services)\n"));
        QStringList running;
        for (const QString &service : r.tv.runningServices)
            if (r.arg(3).isEmpty() || service.startsWith(r.arg(3) + QLatin1Char('/')))
                running.append(service);
        running.sort();
        if (running.isEmpty())
            r.out(QStringLiteral("  (nothing)\n"));
        for (const QString &service : running) {
            const QString package = service.section(QLatin1Char('/'), 0, 0);
            QString cls = service.section(QLatin1Char('/'), 1);
            if (cls.startsWith(package + QLatin1Char('.')))
                cls = cls.mid(package.size());
            r.out(QStringLiteral("  * ServiceRecord{3f2a1b u0 %1/%2}\n").arg(package, cls));
        }
    }
}

QStringList entriesOf(const TvState &tv, const QString &dir)
{
    QStringList names;
    const QString prefix = dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
    auto addChild = [&](const QString &path) {
        if (path.startsWith(prefix) && path.size() > prefix.size()) {
            const QString name = path.mid(prefix.size()).section(QLatin1Char('/'), 0, 0);
            if (!names.contains(name))
                names.append(name);
        }
    };
    for (auto it = tv.files.cbegin(); it != tv.files.cend(); ++it)
        addChild(it.key());
    for (const QString &d : tv.directories)
        addChild(d);
    names.sort();
    return names;
}

void lsCommand(Run &r)
{
    QStringList paths;
    for (qsizetype i = 1; i < r.args.size(); ++i)
        if (!r.args.at(i).startsWith(QLatin1Char('-')))
            paths.append(r.args.at(i));
    if (paths.isEmpty())
        paths.append(QStringLiteral("/"));
    for (const QString &path : paths) {
        if (r.tv.files.contains(path)) {
            r.out(path + QLatin1Char('\n'));
        } else if (r.tv.directories.contains(path)) {
            for (const QString &name : entriesOf(r.tv, path))
                r.out(name + QLatin1Char('\n'));
        } else {
            r.fail(QStringLiteral("ls: %1: No such file or directory\n").arg(path), 1);
        }
    }
}

void mkdirCommand(Run &r)
{
    for (qsizetype i = 1; i < r.args.size(); ++i) {
        if (r.args.at(i).startsWith(QLatin1Char('-')))
            continue;
        for (QString dir = r.args.at(i); dir.size() > 1; dir = parentOf(dir))
            r.tv.directories.insert(dir);
    }
}

void rmCommand(Run &r)
{
    const bool force = r.args.contains(QStringLiteral("-f")) || r.args.contains(QStringLiteral("-rf"));
    for (qsizetype i = 1; i < r.args.size(); ++i) {
        const QString path = r.args.at(i);
        if (path.startsWith(QLatin1Char('-')))
            continue;
        if (!r.tv.files.remove(path) && !force)
            r.fail(QStringLiteral("rm: %1: No such file or directory\n").arg(path), 1);
    }
}

void grepCommand(Run &r)
{
    const QString pattern = r.args.size() > 1 ? r.args.last() : QString();
    bool matched = false;
    for (const QByteArray &line : r.in.split('\n')) {
        if (!line.isEmpty() && QString::fromUtf8(line).contains(pattern)) {
            r.result.out += line + '\n';
            matched = true;
        }
    }
    r.result.exitCode = matched ? 0 : 1;
}

void svcCommand(Run &r)
{
    // Android's PowerCommand writes stay_on_while_plugged_in: true = AC | USB | wireless.
    if (r.arg(1) == QLatin1String("power") && r.arg(2) == QLatin1String("stayon")) {
        const QString how = r.arg(3);
        const int bits = how == QLatin1String("true") ? 7
            : how == QLatin1String("ac")              ? 1
            : how == QLatin1String("usb")             ? 2
            : how == QLatin1String("wireless")        ? 4
                                                      : 0;
        r.tv.stayOn = bits != 0;
        r.tv.global.insert(QStringLiteral("stay_on_while_plugged_in"), QString::number(bits));
    }
}

ShellOutput runCommand(TvState &tv, const Command &command, const QByteArray &in)
{
    Run r{tv, {}, in, {}};
    for (const Word &w : command.words)
        r.args += expandGlob(tv, w);
    if (r.args.isEmpty())
        return {};
    const QString name = r.args.first();
    if (name == QLatin1String("settings"))
        settingsCommand(r);
    else if (name == QLatin1String("getprop"))
        getpropCommand(r);
    else if (name == QLatin1String("df"))
        dfCommand(r);
    else if (name == QLatin1String("ping"))
        pingCommand(r);
    else if (name == QLatin1String("cmd") && r.arg(1) == QLatin1String("package"))
        packageCommand(r, 2);
    else if (name == QLatin1String("cmd") && r.arg(1) == QLatin1String("role"))
        roleCommand(r);
    else if (name == QLatin1String("cmd") && r.arg(1) == QLatin1String("activity")) {
        r.args.removeFirst(); // the same command as am
        amCommand(r);
    } else if (name == QLatin1String("cmd"))
        r.fail(QStringLiteral("cmd: Can't find service: ") + r.arg(1) + QLatin1Char('\n'), 20);
    else if (name == QLatin1String("pm"))
        packageCommand(r, 1);
    else if (name == QLatin1String("dumpsys"))
        dumpsysCommand(r);
    else if (name == QLatin1String("am"))
        amCommand(r);
    else if (name == QLatin1String("appops") && r.arg(1) == QLatin1String("set"))
        appopsSet(r);
    else if (name == QLatin1String("svc"))
        svcCommand(r);
    else if (name == QLatin1String("mkdir"))
        mkdirCommand(r);
    else if (name == QLatin1String("rm"))
        rmCommand(r);
    else if (name == QLatin1String("ls"))
        lsCommand(r);
    else if (name == QLatin1String("grep"))
        grepCommand(r);
    else if (name == QLatin1String("echo"))
        r.out(r.args.mid(1).join(QLatin1Char(' ')) + QLatin1Char('\n'));
    else if (name == QLatin1String("sleep") || name == QLatin1String("true") || name == QLatin1String("input"))
        ;
    else if (name == QLatin1String("false"))
        r.result.exitCode = 1;
    else if (name == QLatin1String("exit"))
        r.result.exitCode = r.arg(1).toInt();
    else
        r.fail(QStringLiteral("/system/bin/sh: %1: not found\n").arg(name), 127);

    for (const Redirect &redirect : command.redirects) {
        QByteArray *stream = redirect.fd == 2 ? &r.result.err : redirect.fd == 1 ? &r.result.out : nullptr;
        if (!stream)
            continue;
        if (redirect.target == QLatin1String("&1") && redirect.fd == 2) {
            r.result.out += r.result.err;
            r.result.err.clear();
        } else if (redirect.target == QLatin1String("&2") && redirect.fd == 1) {
            r.result.err += r.result.out;
            r.result.out.clear();
        } else {
            if (redirect.target != QLatin1String("/dev/null"))
                tv.files.insert(redirect.target, *stream);
            stream->clear();
        }
    }
    return r.result;
}

}

ShellOutput runShell(TvState &tv, const QString &commandLine)
{
    ShellOutput total;
    bool skip = false;
    for (const Pipeline &pipeline : parse(commandLine)) {
        if (pipeline.commands.size() == 1 && pipeline.commands.first().words.isEmpty())
            continue;
        if (skip) {
            skip = pipeline.andThen;
            continue;
        }
        QByteArray carried;
        ShellOutput last;
        for (const Command &command : pipeline.commands) {
            last = runCommand(tv, command, carried);
            total.err += last.err;
            carried = last.out;
        }
        total.out += last.out;
        total.exitCode = last.exitCode;
        skip = pipeline.andThen && last.exitCode != 0;
    }
    return total;
}

}
