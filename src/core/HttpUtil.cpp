#include "HttpUtil.h"

#include <QCoroSignal>
#include <QDeadlineTimer>

namespace HttpUtil {

namespace {
const char *const kDeadlineProperty = "qrl.deadlinePassed";
const char *const kTooLargeProperty = "qrl.tooLarge";
}

QString transportDescription(const QNetworkReply &reply)
{
    if (reply.property(kTooLargeProperty).toBool())
        return QStringLiteral("回复太大，已中止");
    if (reply.property(kDeadlineProperty).toBool()
        || reply.error() == QNetworkReply::OperationCanceledError || reply.error() == QNetworkReply::TimeoutError)
        return QStringLiteral("请求超时");
    return reply.errorString();
}

bool transportFailed(const QNetworkReply &reply)
{
    const int error = reply.error();
    // 1–199: connection, time-out and proxy errors; 301–399: protocol errors.
    // 201–299 and 401–499 stand for HTTP statuses, which the callers read.
    return reply.property(kDeadlineProperty).toBool() || reply.property(kTooLargeProperty).toBool()
        || (error > 0 && error < 200) || (error > 300 && error < 400);
}

QCoro::Task<> finish(QNetworkReply *reply, std::chrono::milliseconds deadline, qint64 maxBytes)
{
    if (maxBytes >= 0)
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64) {
            if (received > maxBytes && reply->isRunning()) {
                reply->setProperty(kTooLargeProperty, true);
                reply->abort();
            }
        });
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
}

std::optional<int> status(const QNetworkReply &reply)
{
    const QVariant value = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!value.isValid())
        return std::nullopt;
    return value.toInt();
}

}
