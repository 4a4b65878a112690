#pragma once
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "UpdateInfo.h"
#include "core/Outcome.h"

class QNetworkReply;

// Installs one offered update: downloads the package into a work folder of
// its own, checks what the archive holds, unpacks it, verifies the new
// bundle's signature and version, and starts the swap script that replaces
// the running bundle once the app has quit. Nothing is replaced unless every
// step passed, and every way out but the swap removes the work folder.
class UpdateInstaller {
public:
    // What the install needs from the running process; tests stand in for it.
    struct Host {
        std::function<QString()> bundlePath; // the running app's bundle folder; empty when not run from one
        std::function<qint64()> processId;
    };
    static Host runningApp();

    // The download's whole-time limit (10 min) and size limit (500 MB); tests shorten them.
    static int &downloadLimitMs();
    static qint64 &downloadMaxBytes();
    // The work folder's name starts with this, in the temporary folder.
    static QString workFolderPrefix();

    UpdateInstaller(Host host, std::function<void(const QString &)> progress);

    // Success: the swap script runs and waits for the app to quit.
    QCoro::Task<Outcome> install(UpdateInfo offer);
    // Stops a download in progress; nothing is replaced.
    void cancel();

private:
    QCoro::Task<Outcome> download(QString url, QString zip);
    QCoro::Task<Outcome> unpack(QString zip, qint64 packageBytes, QString into);
    Outcome startSwap(const QString &bundle, const QString &newApp);

    Host host_;
    std::function<void(const QString &)> progress_;
    QNetworkAccessManager network_;
    std::optional<QTemporaryDir> work_;
    QPointer<QNetworkReply> download_;
    bool cancelled_ = false;
};
