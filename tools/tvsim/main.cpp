// tvsim: a simulated Android TV for the real adb client.
//
//   tvsim serve [--port N] [--model M] [--sdk N] [--android10] [--state FILE]
//               [--profile android12|android14] [--auth] [--second-launcher]
//               [--latency real|off|KIND=MS[,KIND=MS]...] [--wireless]
//       Serves on 127.0.0.1. --profile: a Google-TV-like TV of that version (its
//       own launcher refuses set-home-activity; the home role; Android 10+
//       features; its own screensaver in screensaver_default_component); --sdk
//       and --android10 still apply after it. --auth: the TV
//       asks "allow USB debugging?" of a computer it does not know. Latency
//       KINDs: roundtrip, getprop, ls, settings (get), resolve (resolve-activity),
//       dumpsys (dumpsys package). Lines on standard input control it:
//       state | offline | online | auth on|off | allow | deny | revoke |
//       silent on|off | reject-home on|off | refuse-home on|off |
//       second-launcher on|off | forget-home | latency real|off|KIND=MS ... |
//       vendor-screensaver on|off | ignore-dns on|off | install-outcome TEXT|clear |
//       fail-push PATH | stall SECONDS PATTERN | freeze | thaw | drop-after PATTERN |
//       refuse-appops unknown|locked|off | refuse-service background|background-uid|not-exported|permission|off |
//       activity-delay MS | default-screensaver COMPONENT|off | quit
//       (allow: the parent allows the computer on the prompt, for good; deny:
//       refuses it; revoke: the TV forgets every computer it allowed;
//       forget-home: the preferred home is lost, as after a reboot on some TVs)
//       --wireless: Android 11+ wireless debugging in place of the classic
//       port (which stays closed): `adb pair` with the code, then `adb connect`
//       to the connect port. It starts on, with the pairing screen open.
//       Controls: pairing on|off (the "pair with code" screen; on: a new code
//       on a new pairing port) | code NNNNNN (the code shown) | wireless on|off
//       (on: a new connect port) | reboot (wireless debugging off, paired keys
//       kept) | revoke (also forgets every paired computer and cuts them off) |
//       stats (prints `hello-before-stls N pairings N`: connections dropped
//       because adb's TLS hello came before its STLS, as real TVs drop them).
//       It prints, at the start and whenever one changes:
//         pairing 127.0.0.1:PORT code NNNNNN guid adb-SERIAL-XXXXXX   (or: pairing off)
//         connect 127.0.0.1:PORT                                       (or: connect off)
//       and `paired KEY-COMMENT` after each pairing, `pairing failed: REASON` after each failure.
//   tvsim make-apk OUT --package P --version-name V --version-code N --signer S
//       [--component C]... [--payload BYTES] [--target-sdk N]
//       (a TV on Android 14, --sdk 34 or --profile android14, refuses N below 23)
//   tvsim demo [--port N] [--dir DIR] [serve's options]
//       Writes Brevant.apk and TicaraClock.apk into DIR and serves a fresh TV.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTextStream>

#include <unistd.h>

#include "SimulatedTv.h"

using namespace TvSim;

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

bool writeApk(const QString &path, const Package &package, qsizetype payload = 0)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(ApkFile::make(package, payload));
    return true;
}

void control(SimulatedTv &tv, const QString &line)
{
    const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.isEmpty())
        return;
    const bool on = w.value(1) == QLatin1String("on");
    Faults &f = tv.state().faults;
    const QString cmd = w.first();
    if (cmd == "state")
        out() << QJsonDocument(tv.stateJson()).toJson(QJsonDocument::Compact) << Qt::endl;
    else if (cmd == "offline")
        tv.setOnline(false);
    else if (cmd == "online")
        tv.setOnline(true);
    else if (cmd == "auth")
        tv.setRequireAuth(on);
    else if (cmd == "allow" || cmd == "deny") {
        if ((cmd == "allow" ? tv.allow() : tv.deny()) == 0)
            out() << "no prompt on the screen" << Qt::endl;
    } else if (cmd == "revoke")
        tv.revoke();
    else if (cmd == "pairing" || cmd == "wireless") {
        if (!tv.isWireless())
            out() << "not a wireless TV (start with --wireless)" << Qt::endl;
        else if (!(cmd == "pairing" ? tv.setPairing(on) : tv.setWireless(on)))
            out() << cmd << " " << w.value(1) << " failed: " << tv.lastError() << Qt::endl;
    } else if (cmd == "code") {
        static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
        if (!tv.isWireless() || !sixDigits.match(w.value(1)).hasMatch())
            out() << "usage: code NNNNNN (six digits, with --wireless)" << Qt::endl;
        else
            tv.setPairingCode(w.value(1));
    } else if (cmd == "reboot")
        tv.reboot();
    else if (cmd == "stats") // how often adb 34's TLS hello overtook its STLS, and the pairings so far
        out() << "hello-before-stls " << tv.helloBeforeStls() << " pairings "
              << (tv.wireless() ? tv.wireless()->pairings() : 0) << Qt::endl;
    else if (cmd == "second-launcher")
        tv.setSecondLauncher(on);
    else if (cmd == "forget-home")
        tv.state().homeActivity.clear();
    else if (cmd == "refuse-home")
        f.refuseSetHome = on;
    else if (cmd == "latency") {
        if (!tv.state().latency.apply(w.mid(1).join(' ')))
            out() << "usage: latency real|off|KIND=MS ... (roundtrip, getprop, ls, settings, resolve, dumpsys)" << Qt::endl;
    }
    else if (cmd == "silent")
        tv.setSilent(on);
    else if (cmd == "reject-home")
        f.rejectSetHomeActivity = on;
    else if (cmd == "vendor-screensaver")
        f.vendorOverridesScreensaver = on;
    else if (cmd == "ignore-dns")
        f.ignorePrivateDnsWrites = on;
    else if (cmd == "install-outcome")
        f.installOutcome = w.value(1) == "clear" ? std::nullopt : std::optional(w.mid(1).join(' '));
    else if (cmd == "fail-push")
        f.failPushPath = w.value(1);
    else if (cmd == "stall") {
        f.stallSeconds = w.value(1).toDouble();
        f.stallPattern = w.mid(2).join(' ');
    } else if (cmd == "freeze")
        f.frozen = true; // asleep with the connection open
    else if (cmd == "thaw")
        f.frozen = false;
    else if (cmd == "refuse-appops") // unknown | locked | off
        f.refuseAppOps = w.value(1) == "off" ? QString() : w.value(1);
    else if (cmd == "refuse-service") // background | background-uid | not-exported | permission | off
        f.refuseService = w.value(1) == "off" ? QString() : w.value(1);
    else if (cmd == "activity-delay") // MS: an activity started reaches the front only this much later
        f.activityDelayMs = w.value(1).toInt();
    else if (cmd == "default-screensaver") // COMPONENT | off: secure screensaver_default_component
        w.value(1) == "off" ? void(tv.state().secure.remove("screensaver_default_component"))
                            : void(tv.state().secure.insert("screensaver_default_component", w.value(1)));
    else if (cmd == "drop-after")
        f.dropAfter = w.mid(1).join(' ');
    else if (cmd == "quit")
        QCoreApplication::quit();
    else
        out() << "unknown control command: " << cmd << Qt::endl;
}

// The lines a bench or a test reads to find the TV's wireless ports.
void printWireless(const SimulatedTv &tv)
{
    const QString host = tv.address();
    if (tv.pairingOpen())
        out() << "pairing " << host << ':' << tv.pairingPort() << " code " << tv.pairingCode() << " guid " << tv.guid()
              << Qt::endl;
    else
        out() << "pairing off" << Qt::endl;
    if (tv.wirelessOn())
        out() << "connect " << host << ':' << tv.connectPort() << Qt::endl;
    else
        out() << "connect off" << Qt::endl;
}

int serve(const QCommandLineParser &args, const QString &demoDir)
{
    SimulatedTv::Options options;
    if (args.isSet("profile")) {
        const auto profile = SimulatedTv::Options::profile(args.value("profile"));
        if (!profile) {
            out() << "unknown profile " << args.value("profile") << " (android12, android14)" << Qt::endl;
            return 2;
        }
        options = *profile;
    }
    if (args.isSet("latency") && !options.latency.apply(args.value("latency"))) {
        out() << "bad --latency " << args.value("latency") << Qt::endl;
        return 2;
    }
    options.port = quint16(args.value("port").toUInt());
    if (args.isSet("model"))
        options.model = args.value("model");
    if (args.isSet("sdk"))
        options.sdk = args.value("sdk").toInt();
    options.android10Install = options.android10Install || args.isSet("android10");
    options.requireAuth = args.isSet("auth");
    options.secondLauncher = args.isSet("second-launcher");
    options.wireless = args.isSet("wireless");
    SimulatedTv tv(options);
    if (args.isSet("state")) {
        QFile file(args.value("state"));
        if (!file.open(QIODevice::ReadOnly)) {
            out() << "cannot read " << file.fileName() << Qt::endl;
            return 2;
        }
        tv.loadState(QJsonDocument::fromJson(file.readAll()).object());
    }
    if (!tv.start()) {
        if (options.wireless)
            out() << "cannot start wireless debugging: " << tv.lastError() << Qt::endl;
        else
            out() << "cannot listen on 127.0.0.1:" << options.port << Qt::endl;
        return 2;
    }
    if (options.wireless) {
        printWireless(tv);
        QObject::connect(&tv, &SimulatedTv::wirelessChanged, &tv, [&tv] { printWireless(tv); });
        QObject::connect(tv.wireless(), &WirelessDebugging::paired, &tv, [](const QString &key) {
            out() << "paired " << key.section(QLatin1Char(' '), 1).trimmed() << Qt::endl;
        });
        QObject::connect(tv.wireless(), &WirelessDebugging::pairingFailed, &tv,
                         [](const QString &reason) { out() << "pairing failed: " << reason << Qt::endl; });
    } else {
        out() << "tvsim listening on " << tv.serial() << Qt::endl;
    }
    if (!demoDir.isEmpty()) {
        out() << "Demo resources: " << demoDir << Qt::endl
              << "Start Quorrel with:  BR_RESOURCES=" << demoDir << " bash scripts/run.sh" << Qt::endl
              << "then type " << tv.serial() << " into the TV address field and connect." << Qt::endl;
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &tv, [&tv, &input] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) { // no more control input: keep serving
            input.setEnabled(false);
            return;
        }
        for (const QString &line : QString::fromUtf8(buffer, n).split('\n'))
            control(tv, line.trimmed());
    });
    return QCoreApplication::exec();
}

}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser args;
    args.addPositionalArgument("command", "serve, make-apk or demo");
    args.addOptions({{"port", "TCP port on 127.0.0.1", "port", "0"},
                     {"model", "model name in the banner", "model"},
                     {"sdk", "Android API level", "sdk"},
                     {"android10", "offer the Android 10+ install path (abb_exec)"},
                     {"profile", "a Google-TV-like TV: android12 or android14", "name"},
                     {"auth", "ask to allow a computer the TV does not know"},
                     {"second-launcher", "a second launcher installed, none preferred"},
                     {"wireless", "Android 11+ wireless debugging (adb pair, then adb connect over TLS)"},
                     {"latency", "real, off, or KIND=MS,... (roundtrip getprop ls settings resolve dumpsys)", "setting"},
                     {"state", "initial state JSON file", "file"},
                     {"dir", "demo resources folder", "dir"},
                     {"package", "package name", "name"},
                     {"version-name", "version name", "name"},
                     {"version-code", "version code", "code", "1"},
                     {"signer", "signer", "name", "release"},
                     {"component", "component (repeatable)", "component"},
                     {"payload", "extra bytes", "bytes", "0"},
                     {"target-sdk", "the Android API level the package targets", "level", "30"}});
    args.addHelpOption();
    args.process(app);
    const QStringList positional = args.positionalArguments();
    const QString command = positional.value(0, "serve");

    if (command == "make-apk") {
        Package p{args.value("package"), args.value("version-name"), args.value("version-code").toLongLong(),
                  args.value("signer"), {}};
        for (const QString &c : args.values("component"))
            p.components.append(qualifiedComponent(c));
        p.targetSdk = args.value("target-sdk").toInt();
        if (positional.size() < 2 || p.name.isEmpty() || !writeApk(positional.at(1), p, args.value("payload").toLongLong())) {
            out() << "usage: tvsim make-apk OUT --package P [...]" << Qt::endl;
            return 2;
        }
        return 0;
    }
    if (command == "demo") {
        const QString dir = args.isSet("dir") ? args.value("dir") : QDir::temp().filePath("quorrel-demo");
        QDir().mkpath(dir);
        if (!writeApk(QDir(dir).filePath("Brevant.apk"), SimulatedTv::brevant())
            || !writeApk(QDir(dir).filePath("TicaraClock.apk"), SimulatedTv::ticaraClock())) {
            out() << "cannot write the demo packages into " << dir << Qt::endl;
            return 2;
        }
        return serve(args, QDir(dir).absolutePath());
    }
    if (command == "serve")
        return serve(args, {});
    args.showHelp(2);
}
