#include "AiOperations.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "AiClient.h"
#include "app/TextUtil.h"

namespace AiOperations {

namespace {

const QString kSubscriptionPath = QStringLiteral("dashboard/billing/subscription");
const QString kUsagePath = QStringLiteral("dashboard/billing/usage?start_date=2024-01-01&end_date=2099-12-31");

}

bool isAboutKeyOrCredit(const QString &message)
{
    for (const char *word : {"401", "402", "额度", "充值", "配额", "quota"})
        if (message.contains(QString::fromUtf8(word)))
            return true;
    return false;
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

QCoro::Task<Balance> readBalance(QNetworkAccessManager &network, QString key)
{
    std::optional<double> limit;
    try {
        const QJsonObject subscription = co_await AI::billing(network, key, kSubscriptionPath);
        const QJsonValue hardLimit = subscription.value(QLatin1String("hard_limit_usd"));
        if (hardLimit.isDouble())
            limit = hardLimit.toDouble();
    } catch (const AI::Failure &failure) {
        Balance unread;
        if (failure.httpStatus == 401)
            unread.keyInvalid = true;
        unread.error = QStringLiteral("查不到额度");
        co_return unread;
    }

    std::optional<double> usedCents;
    try {
        const QJsonObject usage = co_await AI::billing(network, key, kUsagePath);
        const QJsonValue total = usage.value(QLatin1String("total_usage"));
        usedCents = total.isDouble() ? total.toDouble() : 0.0;
    } catch (const AI::Failure &) {
    }

    Balance read;
    read.keyInvalid = false;
    const bool limitValid = limit && std::isfinite(*limit) && *limit >= 0 && *limit < 100000;
    if (!limitValid) {
        read.error = QStringLiteral("额度接口没返回");
        co_return read;
    }
    const double used = usedCents ? *usedCents / 100 : 0.0;
    read.usedUSD = used;
    read.balanceUSD = usedCents ? std::max(0.0, *limit - used) : *limit;
    co_return read;
}

QCoro::Task<Written> writeQuestions(QNetworkAccessManager &network, QString key, QString model, QString request)
{
    Written written;
    try {
        written.config = co_await AI::requestConfig(network, key, model, request);
        co_return written;
    } catch (const AI::Failure &error) {
        written.keyRejected = error.httpStatus == 401;
        written.failure = error.message;
    } catch (const HelperError &error) {
        written.failure = error.message;
    }
    written.aboutKeyOrCredit = isAboutKeyOrCredit(written.failure);
    co_return written;
}

}
