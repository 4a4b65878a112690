#include "PackageDownload.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QNetworkReply>
#include <QTimer>
#include <QtConcurrent>
#include <QCoroFuture>
#include <QCoroSignal>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "UpdatePackage.h"
#include "core/HttpUtil.h"

namespace {

// What the reply may hold unread, and so the most the UI thread copies at a
// time; the network waits while the reply is full.
constexpr qint64 kBlockBytes = 1024 * 1024;
constexpr int kMostRedirects = 5;

// The package file, shared with the worker that writes a block into it.
class PackageFile {
public:
    explicit PackageFile(const QString &path)
        : fd_(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600))
    {
        if (fd_ < 0)
            error_ = errno;
    }
    ~PackageFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    PackageFile(const PackageFile &) = delete;
    PackageFile &operator=(const PackageFile &) = delete;

    Outcome opened() const { return fd_ >= 0 ? Outcome::success() : failure(error_); }

    // On a worker; one block at a time, in order.
    Outcome append(const QByteArray &block)
    {
        const char *data = block.constData();
        qint64 left = block.size();
        while (left > 0) {
            const ssize_t n = ::write(fd_, data, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return failure(n < 0 ? errno : ENOSPC);
            data += n;
            left -= n;
        }
        return Outcome::success();
    }

    // A full disk may only say so here.
    Outcome close()
    {
        if (::close(std::exchange(fd_, -1)) != 0)
            return failure(errno);
        return Outcome::success();
    }

private:
    static Outcome failure(int error)
    {
        return Outcome::failure(QStringLiteral("无法保存下载的更新包：") + qt_error_string(error));
    }
    int fd_;
    int error_ = 0;
};

Outcome appendBlock(std::shared_ptr<PackageFile> file, QByteArray block) { return file->append(block); }
Outcome closeFile(std::shared_ptr<PackageFile> file) { return file->close(); }

bool isRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// One request's answer: the package in the file (or why not), or where the
// server sends the download on.
struct Hop {
    Outcome outcome;
    QUrl next;
};

// What a finished reply that sends nowhere else says about the package: the
// server's status first, which says more than the transport error Qt makes of it.
Outcome verdict(const QNetworkReply &reply)
{
    const std::optional<int> status = HttpUtil::status(reply);
    if (status && !UpdatePackage::downloadStatus(*status).ok)
        return UpdatePackage::downloadStatus(*status);
    if (HttpUtil::transportFailed(reply) || !status)
        return Outcome::failure(HttpUtil::transportDescription(reply));
    return Outcome::success();
}

// One request, read block by block: a success's body goes into the file, a
// worker writing each block while the next arrives; any other body is read
// (within the limits) and dropped. Redirects are the caller's to follow, each
// address checked first; Qt follows none itself (Qt 6.4 doing so loses some
// chains of redirects on one host: the reply ends empty, with status 100).
QCoro::Task<Hop> transfer(QNetworkAccessManager &network, QUrl url, std::shared_ptr<PackageFile> package,
                          std::chrono::milliseconds time, qint64 maxBytes, QPointer<QNetworkReply> &running,
                          std::function<void(qint64, qint64)> progress)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    HttpUtil::ReplyPtr reply(network.get(request));
    QNetworkReply *const r = reply.get();
    r->setReadBufferSize(kBlockBytes);
    running = r;
    QObject::connect(r, &QNetworkReply::downloadProgress, r, progress);
    // Watches the deadline and the size while the blocks are read below.
    QCoro::Task<> finishing = HttpUtil::finish(r, time, maxBytes);

    // Rings when the reply has something new: data, or its end.
    QTimer news;
    news.setSingleShot(true);
    QObject::connect(r, &QIODevice::readyRead, &news, [&news] { news.start(0); });
    QObject::connect(r, &QNetworkReply::finished, &news, [&news] { news.start(0); });

    Outcome written = Outcome::success();
    std::optional<bool> keep; // decided by the status, known with the first bytes
    for (;;) {
        if (!r->isOpen()) // aborted: nothing more to read
            break;
        if (r->bytesAvailable() == 0 && !r->isFinished()) {
            co_await qCoro(&news, &QTimer::timeout);
            continue;
        }
        if (r->bytesAvailable() == 0)
            break;
        if (!keep) {
            const std::optional<int> status = HttpUtil::status(*r);
            keep = status && UpdatePackage::downloadStatus(*status).ok;
        }
        const QByteArray block = r->read(kBlockBytes);
        if (block.isEmpty())
            break;
        if (!*keep)
            continue;
        QFuture<Outcome> writing = QtConcurrent::run(appendBlock, package, block);
        written = co_await writing;
        if (!written.ok) {
            r->abort();
            break;
        }
    }
    co_await std::move(finishing);
    running = nullptr;

    if (!written.ok)
        co_return Hop{written, {}};
    const std::optional<int> status = HttpUtil::status(*r);
    const QUrl target = r->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (status && isRedirect(*status) && !HttpUtil::transportFailed(*r) && target.isValid())
        co_return Hop{Outcome::success(), r->url().resolved(target)};
    co_return Hop{verdict(*r), {}};
}

}

PackageDownload::PackageDownload(QNetworkAccessManager &network, std::function<void(int percent)> progress)
    : network_(network), progress_(std::move(progress))
{
}

void PackageDownload::cancel()
{
    cancelled_ = true;
    if (reply_)
        reply_->abort();
}

QCoro::Task<Outcome> PackageDownload::fetch(QUrl url, QString file, Limits limits)
{
    const auto package = std::make_shared<PackageFile>(file);
    if (const Outcome opened = package->opened(); !opened.ok)
        co_return opened;
    int shown = -1;
    const std::function<void(qint64, qint64)> progress = [this, &shown](qint64 got, qint64 total) {
        const int percent = total > 0 ? int(got * 100 / total) : -1;
        if (percent >= 0 && percent != shown)
            progress_(shown = percent);
    };

    // The deadline counts for every hop together.
    const QDeadlineTimer until(limits.time);
    for (int redirects = 0;; ++redirects) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until.remainingTimeAsDuration());
        const Hop hop = co_await transfer(network_, url, package, left, limits.maxBytes, reply_, progress);
        if (cancelled_)
            co_return Outcome::cancelledByParent(QStringLiteral("已取消下载新版"));
        if (!hop.next.isValid()) {
            if (!hop.outcome.ok)
                co_return hop.outcome;
            QFuture<Outcome> closing = QtConcurrent::run(closeFile, package); // may wait for the disk
            co_return co_await closing;
        }
        if (redirects == kMostRedirects)
            co_return Outcome::failure(QStringLiteral("更新包的地址转向太多次"));
        if (!UpdatePackage::urlAllowed(hop.next, limits.plainHttpAllowed))
            co_return Outcome::failure(QStringLiteral("更新包的地址不安全（只接受 https）"));
        url = hop.next;
    }
}
