// Asking the maker's update service whether a newer version exists.
#include "app/HelperModel.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QUuid>
#include <QCoroNetworkReply>

#include "VersionCompare.h"
#include "app/HttpUtil.h"
#include "app/RuntimeConfig.h"

using S = ModelState;

namespace {
constexpr int kCheckTimeoutMs = 60000;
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
    request.setTransferTimeout(kCheckTimeoutMs);
    HttpUtil::ReplyPtr reply(co_await network_.get(request));
    if (!HttpUtil::status(*reply) && reply->error() != QNetworkReply::NoError) {
        if (manual)
            set(&S::toast, QStringLiteral("检查更新失败：") + HttpUtil::transportDescription(*reply));
        co_return;
    }

    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
    const QJsonObject data = document.object().value(QLatin1String("data")).toObject();
    const QJsonValue version = data.value(QLatin1String("version"));
    const QJsonValue link = data.value(QLatin1String("url"));
    const bool usable = document.isObject() && document.object().value(QLatin1String("ok")) == QJsonValue(true)
        && document.object().value(QLatin1String("data")).isObject() && version.isString() && link.isString()
        && !link.toString().isEmpty();
    if (!usable) {
        if (manual)
            set(&S::toast, QStringLiteral("检查更新失败"));
        co_return;
    }

    if (VersionCompare::isNewer(version.toString(), currentVersion())) {
        const QJsonValue notes = data.value(QLatin1String("notes"));
        const QJsonValue force = data.value(QLatin1String("force"));
        set(&S::update, UpdateInfo{QUuid::createUuid(), version.toString(), link.toString(),
                                   notes.isString() ? notes.toString() : QString(), force.isBool() && force.toBool()});
    } else if (manual) {
        set(&S::toast, QStringLiteral("已经是最新版 v") + currentVersion());
    }
}
