#include "UpdateCheck.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "core/HttpUtil.h"
#include "core/RuntimeConfig.h"
#include "core/ServiceWords.h"

namespace UpdateCheck {

namespace {
constexpr qint64 kMaxReplyBytes = 1024 * 1024;
}

int &limitMs()
{
    static int limit = 60000; // in all, not only silence
    return limit;
}

QUrl endpoint() { return QUrl(RuntimeConfig::webBase() + QStringLiteral("/quorrel/api/update.php?platform=linux")); }

QString currentVersion()
{
    const QString version = RuntimeConfig::currentVersion();
    return version.isEmpty() ? QStringLiteral("0") : version;
}

QCoro::Task<Result<UpdateReply::Offer>> fetch(QNetworkAccessManager &network, QUrl url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(limitMs());
    HttpUtil::ReplyPtr reply(network.get(request));
    co_await HttpUtil::finish(reply.get(), std::chrono::milliseconds(limitMs()), kMaxReplyBytes);
    if (HttpUtil::transportFailed(*reply) || !HttpUtil::status(*reply))
        co_return Result<UpdateReply::Offer>::failed(QStringLiteral("检查更新失败：") + HttpUtil::transportDescription(*reply));
    const QByteArray body = reply->readAll();
    // An error page says what its status means, never what the page says.
    if (const int status = *HttpUtil::status(*reply); status < 200 || status > 299)
        co_return Result<UpdateReply::Offer>::failed(QStringLiteral("检查更新失败：")
                                                     + ServiceWords::answer(ServiceWords::Service::update, status, body));
    const std::optional<UpdateReply::Offer> offer = UpdateReply::read(body);
    if (!offer)
        co_return Result<UpdateReply::Offer>::failed(QStringLiteral("检查更新失败"));
    co_return Result<UpdateReply::Offer>::read(*offer);
}

}
