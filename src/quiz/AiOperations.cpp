#include "AiOperations.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "AiClient.h"
#include "core/TextUtil.h"

namespace AiOperations {

namespace {

const QString kSubscriptionPath = QStringLiteral("dashboard/billing/subscription");
const QString kUsagePath = QStringLiteral("dashboard/billing/usage?start_date=2024-01-01&end_date=2099-12-31");

}

QString trialKey(const QString &resourcesDir)
{
    if (resourcesDir.isEmpty())
        return {};
    QFile info(QDir(resourcesDir).filePath(QStringLiteral("info.json")));
    if (!info.open(QIODevice::ReadOnly))
        return {};
    const QJsonValue value = QJsonDocument::fromJson(info.read(64 * 1024)).object().value(QLatin1String("TrialAPIKey"));
    return value.isString() ? TextUtil::trimBlanksAndLineBreaks(value.toString()) : QString();
}

QCoro::Task<Result<Balance>> readBalance(QNetworkAccessManager &network, QString key)
{
    const Result<QJsonObject> subscription = co_await AI::billing(network, key, kSubscriptionPath);
    if (!subscription.value) {
        const bool refused = subscription.outcome.why == Outcome::Why::keyRejected;
        co_return Result<Balance>{Outcome::failure(QStringLiteral("查不到额度"),
                                                   refused ? Outcome::Why::keyRejected : Outcome::Why::unspecified),
                                  std::nullopt};
    }
    std::optional<double> limit;
    const QJsonValue hardLimit = subscription.value->value(QLatin1String("hard_limit_usd"));
    if (hardLimit.isDouble())
        limit = hardLimit.toDouble();

    std::optional<double> usedCents;
    const Result<QJsonObject> usage = co_await AI::billing(network, key, kUsagePath);
    if (usage.value) {
        const QJsonValue total = usage.value->value(QLatin1String("total_usage"));
        usedCents = total.isDouble() ? total.toDouble() : 0.0;
    }

    const bool limitValid = limit && std::isfinite(*limit) && *limit >= 0 && *limit < 100000;
    if (!limitValid)
        co_return Result<Balance>{Outcome::failure(QStringLiteral("额度接口没返回")), Balance{}};
    const double used = usedCents ? *usedCents / 100 : 0.0;
    co_return Result<Balance>::read(Balance{usedCents ? std::max(0.0, *limit - used) : *limit, used});
}

QCoro::Task<Result<StudyConfig>> writeQuestions(QNetworkAccessManager &network, QString key, QString model,
                                                QString request)
{
    return AI::requestConfig(network, std::move(key), std::move(model), std::move(request));
}

}
