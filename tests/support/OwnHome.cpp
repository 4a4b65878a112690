// Every test program runs in a home of its own, made fresh as the program
// starts and removed as it ends. What the app keeps (its preferences, the run
// log, the key file) and what the tools it starts keep (adb's keys and port
// files in ~/.android, fontconfig's cache) land there, never in the home of
// whoever runs the tests: however they are run (scripts/test.sh, ctest, or the
// program by hand). Tests that need a home of their own still make one.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <utility>

namespace {

class OwnHome {
public:
    OwnHome()
    {
        const QByteArray temp = qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArray("/tmp") : qgetenv("TMPDIR");
        QByteArray pattern = temp + "/quorrel-test-home-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            // Running on in the caller's home would write into it.
            std::perror("quorrel tests: no home of their own");
            std::_Exit(2);
        }
        home_ = QString::fromLocal8Bit(pattern);
        const std::pair<const char *, const char *> folders[] = {
            {"HOME", ""},
            {"XDG_CONFIG_HOME", "/.config"},
            {"XDG_CACHE_HOME", "/.cache"},
            {"XDG_DATA_HOME", "/.local/share"},
            {"XDG_STATE_HOME", "/.local/state"},
        };
        for (const auto &[variable, folder] : folders) {
            const QString path = home_ + QLatin1String(folder);
            QDir().mkpath(path);
            qputenv(variable, QFile::encodeName(path));
        }
        // Nor do adb's own variables point it back into the caller's folders and keys.
        for (const char *variable : {"ANDROID_USER_HOME", "ANDROID_SDK_HOME", "ANDROID_PREFS_ROOT", "ADB_VENDOR_KEYS"})
            qunsetenv(variable);
    }
    ~OwnHome() { QDir(home_).removeRecursively(); }
    OwnHome(const OwnHome &) = delete;
    OwnHome &operator=(const OwnHome &) = delete;

private:
    QString home_;
};

// Made before main, so before Qt or a test reads the home.
const OwnHome ownHome;

}
