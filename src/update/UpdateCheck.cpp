// Asking the maker's update service whether a newer version exists.
#include "app/HelperModel.h"

#include <QNetworkReply>
#include <QUuid>
#include <QCoroNetworkReply>

#include "UpdateReply.h"
#include "VersionCompare.h"
#include "app/HttpUtil.h"
#include "app/RuntimeConfig.h"

using S = ModelState;

namespace {
constexpr qint64 kMaxReplyBytes = 1024 * 1024;
}

int &HelperModel::updateCheckLimitMs()
{
    static int limit = 60000; // in all, not only silence
    return limit;
}

QString HelperModel::currentVersion()
{
    const QString version = RuntimeConfig::currentVersion();
    return version.isEmpty() ? QStringLiteral("0") : version;
}

QList<qint64> HelperModel::versionValue(const QString &version) { return VersionCompare::versionValue(version); }

QCoro::Task<> HelperModel::checkForUpdates(bool manual)
{
    const QUrl url(RuntimeConfig::webBase() + QStringLiteral("/quorrel/api/update.php?platform=linux"));
    if (!url.isValid() || url.host().isEmpty())
        co_return;
    QNetworkRequest request(url);
    request.setTransferTimeout(updateCheckLimitMs());
    HttpUtil::ReplyPtr reply(network_.get(request));
    co_await HttpUtil::finish(reply.get(), std::chrono::milliseconds(updateCheckLimitMs()), kMaxReplyBytes);
    if (HttpUtil::transportFailed(*reply) || !HttpUtil::status(*reply)) {
        if (manual)
            notify(QStringLiteral("检查更新失败：") + HttpUtil::transportDescription(*reply), true);
        co_return;
    }

    const std::optional<UpdateReply::Offer> offer = UpdateReply::read(reply->readAll());
    if (!offer) {
        if (manual)
            notify(QStringLiteral("检查更新失败"), true);
        co_return;
    }

    if (VersionCompare::isNewer(offer->version, currentVersion())) {
        set(&S::update, UpdateInfo{QUuid::createUuid(), offer->version, offer->url, offer->notes, offer->force});
    } else if (manual) {
        notify(QStringLiteral("已经是最新版 v") + currentVersion(), false);
    }
}
