#pragma once
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>

#include "core/Outcome.h"

class QNetworkReply;

// Downloads an update package into a file. Every address on the way, each
// redirect included, must be one a package may come from; the transfer has a
// deadline and a size limit in all; the server's status decides before
// anything is unpacked. The reply is read in blocks of bounded size and each
// block is written on a worker thread while the next one arrives, so neither
// the network's pace nor the disk's holds the UI thread.
class PackageDownload {
public:
    struct Limits {
        std::chrono::milliseconds time;
        qint64 maxBytes;
        bool plainHttpAllowed; // any http address, not only this machine's (development builds)
    };

    // `progress` gets the share downloaded in whole percent, when it changes.
    PackageDownload(QNetworkAccessManager &network, std::function<void(int percent)> progress);

    QCoro::Task<Outcome> fetch(QUrl url, QString file, Limits limits);
    // Stops a download in progress: fetch ends as cancelled by the parent.
    void cancel();

private:
    QNetworkAccessManager &network_;
    std::function<void(int)> progress_;
    QPointer<QNetworkReply> reply_;
    bool cancelled_ = false;
};
