#pragma once
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "PackageDownload.h"
#include "PackageUnpack.h"
#include "UpdateInfo.h"
#include "core/Outcome.h"
#include "core/SystemTools.h"

// Installs one offered update: downloads the package into a work folder of
// its own, unpacks it on a worker (never past what a package of its size may
// hold), verifies the new bundle's signature and version, and starts the swap
// script that replaces the running bundle once the app has quit. Nothing is
// replaced unless every step passed, and every way out but the swap removes
// the work folder.
class UpdateInstaller {
public:
    // What the install needs from the running process; tests stand in for it.
    struct Host {
        std::function<QString()> bundlePath; // the running app's bundle folder; empty when not run from one
        std::function<qint64()> processId;
        // Where the swap script finds cp, mv, rm …: the system's own folders.
        std::function<QString()> toolsPath = [] { return SystemTools::fixedPath(); };
    };
    static Host runningApp();

    // The download's whole-time limit (10 min) and size limit (500 MB); tests shorten them.
    static int &downloadLimitMs();
    static qint64 &downloadMaxBytes();
    // The work folder's name starts with this, in the temporary folder.
    static QString workFolderPrefix();
    // Called on the unpacking thread after each block written (tests watch the folder's size).
    static PackageUnpack::AfterWrite &afterUnpackWrite();

    UpdateInstaller(Host host, std::function<void(const QString &)> progress);

    // Success: the swap script runs and waits for the app to quit.
    QCoro::Task<Outcome> install(UpdateInfo offer);
    // Stops a download in progress; nothing is replaced.
    void cancel();

private:
    QCoro::Task<Outcome> attempt(UpdateInfo offer);
    QCoro::Task<Outcome> unpack(QString zip, QString into);
    Outcome startSwap(const QString &bundle, const QString &newApp);

    Host host_;
    std::function<void(const QString &)> progress_;
    QNetworkAccessManager network_;
    PackageDownload download_;
    std::optional<QTemporaryDir> work_;
};
