#pragma once
#include <QByteArray>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QSettings>

#include "core/AppPreferences.h"
#include "features/AdBlock.h"
#include <QString>
#include <QTemporaryDir>

#include "tvlink/AppOnTv.h"
#include "ScopedKnob.h"

namespace TestSupport {

// An app on the TV as a table row writes it: "未检测" (not read), "未安装"
// (read, not there), or its version name.
inline AppOnTv onTv(const QString &shown)
{
    if (shown == QStringLiteral("未检测"))
        return AppOnTv();
    if (shown == QStringLiteral("未安装"))
        return AppOnTv::absent();
    return AppOnTv::present(shown);
}

// Runs the event loop until the task is done (tests only).
template <typename T>
T await(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

// Sets environment variables for the lifetime of the object, then restores them.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const char *name, const QByteArray &value) { set(name, value); }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;
    ~ScopedEnv()
    {
        for (auto it = saved_.crbegin(); it != saved_.crend(); ++it) {
            if (it->second.isNull())
                qunsetenv(it->first.constData());
            else
                qputenv(it->first.constData(), it->second);
        }
    }
    void set(const char *name, const QByteArray &value)
    {
        saved_.append({name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});
        qputenv(name, value);
    }
    void unset(const char *name)
    {
        saved_.append({name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});
        qunsetenv(name);
    }

private:
    QList<QPair<QByteArray, QByteArray>> saved_;
};

inline void writeFile(const QString &path, const QByteArray &content, bool executable = false)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

}

namespace TestSupport {

// A stand-in `adb` in a folder of its own: it records each call's arguments
// (one line per call, arguments separated by \x1f) and then runs respond.sh,
// which a test writes to print what it wants.
class StubAdb {
public:
    explicit StubAdb(const QString &folder)
        : dir_(folder)
    {
        writeFile(path(),
                  "#!/bin/sh\n"
                  "here=$(dirname \"$0\")\n"
                  "for a in \"$@\"; do printf '%s\\037' \"$a\"; done >> \"$here/calls.log\"\n"
                  "echo >> \"$here/calls.log\"\n"
                  "if [ -f \"$here/respond.sh\" ]; then . \"$here/respond.sh\"; fi\n",
                  true);
        respond("echo 'List of devices attached'");
    }
    QString path() const { return dir_.filePath("adb"); }
    // Shell code run for each call, with the call's arguments in "$@".
    void respond(const QByteArray &script) const { writeFile(dir_.filePath("respond.sh"), script + "\n"); }
    QList<QStringList> calls() const
    {
        QFile file(dir_.filePath("calls.log"));
        QList<QStringList> result;
        if (!file.open(QIODevice::ReadOnly))
            return result;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            QStringList args = QString::fromUtf8(line).split(QChar(0x1f));
            args.removeLast();
            result.append(args);
        }
        return result;
    }
    void clearCalls() const { QFile::remove(dir_.filePath("calls.log")); }

private:
    QDir dir_;
};

}

namespace TestSupport {

// A private preferences folder and a private resources folder for one test.
struct IsolatedApp {
    QTemporaryDir config;
    QTemporaryDir resources;
    QTemporaryDir state; // the run log file
    ScopedEnv env;
    StubAdb adb{resources.path()}; // so that no test reaches the machine's adb by accident
    // The ad block's wait for Android to check a resolver: none in tests that do not time it.
    ScopedKnob<int> adBlockSettle{AdBlock::settleMs(), 0};
    IsolatedApp()
    {
        env.set("XDG_CONFIG_HOME", config.path().toUtf8());
        env.set("XDG_STATE_HOME", state.path().toUtf8());
        env.set("QRL_NO_DESKTOP_REGISTRATION", "1");
        // Qt remembers the preferences folder after first use; point it anew.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
        env.set("BR_RESOURCES", resources.path().toUtf8());
        env.unset("BR_TAB");
        env.unset("BR_AGENT_MSG");
        env.unset("BR_ADB_SERIAL");
        env.unset("BR_ADB");
        // No service outside this machine is ever reached: tests that need
        // one point these at their own local server.
        env.set("BR_WEB_BASE", "http://127.0.0.1:9");
        // Nor is the machine's own mDNS daemon: a scan finds no Avahi unless a test brings its own.
        env.set("BR_AVAHI_BUS", "unix:path=/nonexistent/avahi-bus");
        env.set("BR_AI_BASE", "http://127.0.0.1:9/v1");
    }
    // Preferences are written in the background; they land before the folder goes.
    ~IsolatedApp() { AppPreferences::flush(); }
    QString resource(const QString &name) const { return QDir(resources.path()).filePath(name); }
};

}

#include <QSignalSpy>
#include "models/HelperModel.h"

namespace TestSupport {

// Lets the model's start-up sequence finish, then empties the log, so a test
// sees only what its own operations do.
inline void settle(HelperModel &model)
{
    if (!model.startupFinished()) {
        QSignalSpy done(&model, &HelperModel::startupDone);
        done.wait(30000);
    }
    model.board().clearLogs();
}

}

#include <QCoroTimer>
#include <QMap>
#include <chrono>

#include "core/SecretStore.h"

namespace TestSupport {

// An in-memory secure store for one test: it can answer late and refuse writes.
class FakeSecretStore {
public:
    QMap<QString, QString> entries;
    bool refuseWrites = false;
    int readDelayMs = 0;

    FakeSecretStore() : saved_(SecretStore::backend())
    {
        SecretStore::backend() = SecretStore::Backend{
            [this](QString key) { return read(this, key); },
            [this](QString key, QString secret) { return write(this, key, secret); },
            [this](QString key) { return remove(this, key); },
        };
    }
    FakeSecretStore(const FakeSecretStore &) = delete;
    FakeSecretStore &operator=(const FakeSecretStore &) = delete;
    ~FakeSecretStore() { SecretStore::backend() = saved_; }

private:
    static QCoro::Task<SecretStore::ReadResult> read(FakeSecretStore *store, QString key)
    {
        if (store->readDelayMs > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(store->readDelayMs));
        SecretStore::ReadResult result;
        result.available = true;
        if (store->entries.contains(key))
            result.value = store->entries.value(key);
        co_return result;
    }
    static QCoro::Task<SecretStore::WriteResult> write(FakeSecretStore *store, QString key, QString secret)
    {
        if (store->refuseWrites)
            co_return SecretStore::WriteResult{false, QStringLiteral("The collection is locked")};
        store->entries.insert(key, secret);
        co_return SecretStore::WriteResult{true, QString()};
    }
    static QCoro::Task<SecretStore::WriteResult> remove(FakeSecretStore *store, QString key)
    {
        store->entries.remove(key);
        co_return SecretStore::WriteResult{true, QString()};
    }

    SecretStore::Backend saved_;
};

}
