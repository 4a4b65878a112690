#include "HttpUtil.h"

#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace HttpUtil {

namespace {
const char *const kDeadlineProperty = "qrl.deadlinePassed";
const char *const kTooLargeProperty = "qrl.tooLarge";

// Bounds on what the certificate settings make the app read at start.
constexpr qint64 kMostCertificateFileBytes = 4 * 1024 * 1024;
constexpr int kMostFilesPerFolder = 1000;
constexpr int kMostCertificates = 2000;

// The system's store, which the TLS backend already looks up by itself
// (hashed names in /etc/ssl/certs); reading it again would only cost time.
bool inSystemStore(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical == QLatin1String("/etc/ssl/certs") || canonical.startsWith(QLatin1String("/etc/ssl/certs/"));
}

QList<QSslCertificate> certificatesIn(const QString &path)
{
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || info.size() > kMostCertificateFileBytes || !file.open(QIODevice::ReadOnly))
        return {};
    return QSslCertificate::fromData(file.read(kMostCertificateFileBytes), QSsl::Pem);
}

// Every certificate file directly in `folder`, each read once (a hashed name
// is a link to a file beside it).
QList<QSslCertificate> certificatesInFolder(const QString &folder)
{
    QList<QSslCertificate> found;
    QSet<QString> read;
    QDirIterator it(folder, QDir::Files | QDir::Readable);
    for (int files = 0; it.hasNext() && files < kMostFilesPerFolder; ++files) {
        const QString canonical = QFileInfo(it.next()).canonicalFilePath();
        if (!canonical.isEmpty() && !read.contains(canonical)) {
            read.insert(canonical);
            found += certificatesIn(canonical);
        }
    }
    return found;
}
}

QString transportDescription(const QNetworkReply &reply)
{
    if (reply.property(kTooLargeProperty).toBool())
        return QStringLiteral("回复太大，已中止");
    if (reply.property(kDeadlineProperty).toBool()
        || reply.error() == QNetworkReply::OperationCanceledError || reply.error() == QNetworkReply::TimeoutError)
        return QStringLiteral("请求超时");
    return networkErrorText(reply.error(), status(reply));
}

QString networkErrorText(QNetworkReply::NetworkError error, std::optional<int> httpStatus)
{
    using E = QNetworkReply;
    switch (error) {
    case E::NoError:
        return QStringLiteral("没有收到服务器的回答。稍后再试。");
    case E::ConnectionRefusedError:
        return QStringLiteral("服务器拒绝连接。稍后再试。");
    case E::RemoteHostClosedError:
        return QStringLiteral("服务器中途断开了连接。稍后再试。");
    case E::HostNotFoundError:
        return QStringLiteral("找不到服务器（域名查不到）。检查电脑有没有连上网。");
    case E::TimeoutError:
    case E::OperationCanceledError:
        return QStringLiteral("请求超时");
    case E::SslHandshakeFailedError:
        return QStringLiteral("和服务器的加密连接没建立起来。检查电脑的日期和时间；在公司网络里的话，"
                              "请管理员给出代理的证书（SSL_CERT_FILE）。");
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::BackgroundRequestNotAllowedError:
        return QStringLiteral("电脑的网络断了。连上网后再试。");
    case E::TooManyRedirectsError:
    case E::InsecureRedirectError:
        return QStringLiteral("服务器把请求转来转去，没有结果。稍后再试。");
    case E::ProxyAuthenticationRequiredError:
        return QStringLiteral("代理服务器要求登录。检查电脑的代理设置。");
    case E::ProxyConnectionRefusedError:
    case E::ProxyConnectionClosedError:
    case E::ProxyNotFoundError:
    case E::ProxyTimeoutError:
    case E::UnknownProxyError:
        return QStringLiteral("连不上代理服务器。检查电脑的代理设置。");
    case E::ProtocolUnknownError:
    case E::ProtocolInvalidOperationError:
    case E::ProtocolFailure:
        return QStringLiteral("服务器的回答不完整或看不懂。稍后再试。");
    default:
        break;
    }
    if (httpStatus)
        return QStringLiteral("服务器回答出错（%1）。稍后再试。").arg(*httpStatus);
    return QStringLiteral("网络出错了。检查电脑的网络后再试。");
}

bool transportFailed(const QNetworkReply &reply)
{
    const int error = reply.error();
    // 1–199: connection, time-out and proxy errors; 301–399: protocol errors,
    // except that Qt also reports HTTP 400 and 418 as one of those, so with a
    // status in hand they are the service's answer. 201–299 and 401–499 stand
    // for HTTP statuses, which the callers read.
    const bool answered = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    return reply.property(kDeadlineProperty).toBool() || reply.property(kTooLargeProperty).toBool()
        || (error > 0 && error < 200) || (error > 300 && error < 400 && !answered);
}

namespace {
// More than `maxBytes` held or announced: the reply is refused, whatever
// arrived. Checked on what is held, not on progress reports, which a reply
// that arrives at once skips.
bool refuseIfTooLarge(QNetworkReply *reply, qint64 maxBytes)
{
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const bool tooLarge = reply->bytesAvailable() > maxBytes || (announced.isValid() && announced.toLongLong() > maxBytes);
    if (!tooLarge)
        return false;
    reply->setProperty(kTooLargeProperty, true);
    if (reply->isRunning())
        reply->abort();
    return true;
}
}

QCoro::Task<> finish(QNetworkReply *reply, std::chrono::milliseconds deadline, qint64 maxBytes)
{
    if (maxBytes >= 0) {
        // Qt keeps no more than this in memory however fast the bytes come;
        // one byte more tells a reply that is too large.
        reply->setReadBufferSize(maxBytes + 1);
        const auto check = [reply, maxBytes] { refuseIfTooLarge(reply, maxBytes); };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, check);
        QObject::connect(reply, &QIODevice::readyRead, reply, check);
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, check);
        check();
    }
    const QDeadlineTimer until(deadline);
    while (!reply->isFinished()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until.remainingTimeAsDuration());
        if (until.hasExpired() || left.count() <= 0) {
            reply->setProperty(kDeadlineProperty, true);
            reply->abort();
            break;
        }
        co_await qCoro(reply, &QNetworkReply::finished, left);
    }
    if (maxBytes >= 0)
        refuseIfTooLarge(reply, maxBytes);
}

std::optional<int> status(const QNetworkReply &reply)
{
    const QVariant value = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!value.isValid())
        return std::nullopt;
    return value.toInt();
}

Outcome trustCertificatesFromEnvironment()
{
    QList<QSslCertificate> found;
    QStringList gaveNothing;
    const QString file = qEnvironmentVariable("SSL_CERT_FILE");
    if (!file.isEmpty() && !inSystemStore(file)) {
        const QList<QSslCertificate> inFile = certificatesIn(file);
        if (inFile.isEmpty())
            gaveNothing << QStringLiteral("SSL_CERT_FILE=") + file;
        found += inFile;
    }
    for (const QString &folder : qEnvironmentVariable("SSL_CERT_DIR").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (inSystemStore(folder))
            continue;
        const QList<QSslCertificate> inFolder = certificatesInFolder(folder);
        if (inFolder.isEmpty())
            gaveNothing << QStringLiteral("SSL_CERT_DIR 里的 ") + folder;
        found += inFolder;
    }

    QList<QSslCertificate> added;
    QSet<QSslCertificate> seen;
    for (const QSslCertificate &certificate : std::as_const(found)) {
        if (added.size() >= kMostCertificates)
            break;
        if (!certificate.isNull() && !seen.contains(certificate)) {
            seen.insert(certificate);
            added.append(certificate);
        }
    }
    if (!added.isEmpty()) {
        // Added to, not replacing, the authorities: the system's stay looked up as before.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(added);
        QSslConfiguration::setDefaultConfiguration(configuration);
    }
    if (!gaveNothing.isEmpty())
        return Outcome::failure(QStringLiteral("没有读到证书：") + gaveNothing.join(QStringLiteral("；")));
    if (added.isEmpty())
        return Outcome::success();
    return Outcome::success(QStringLiteral("另外信任了 %1 个证书（SSL_CERT_FILE / SSL_CERT_DIR）").arg(added.size()));
}

}
