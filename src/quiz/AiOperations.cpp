// The AI key and model, the key's balance, and asking the AI for questions.
#include "app/HelperModel.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "AiClient.h"
#include "app/AppPreferences.h"
#include "app/SecretStore.h"

using S = ModelState;

namespace {

const QString kSubscriptionPath = QStringLiteral("dashboard/billing/subscription");
const QString kUsagePath = QStringLiteral("dashboard/billing/usage?start_date=2024-01-01&end_date=2099-12-31");

// A failure that names one of these is about the key or its credit.
bool isAboutKeyOrCredit(const QString &message)
{
    for (const char *word : {"401", "402", "额度", "充值", "配额", "quota"})
        if (message.contains(QString::fromUtf8(word)))
            return true;
    return false;
}

}

QString HelperModel::trialKey()
{
    QFile info(QDir(resources()).filePath(QStringLiteral("info.json")));
    if (!info.open(QIODevice::ReadOnly))
        return {};
    const QJsonValue value = QJsonDocument::fromJson(info.readAll()).object().value(QLatin1String("TrialAPIKey"));
    return value.isString() ? TextUtil::trimBlanksAndLineBreaks(value.toString()) : QString();
}

QString HelperModel::effectiveKey() const
{
    const QString own = TextUtil::trimBlanksAndLineBreaks(state_.apiKey);
    return own.isEmpty() ? trialKey() : own;
}

bool HelperModel::usingTrialKey() const
{
    return TextUtil::trimBlanksAndLineBreaks(state_.apiKey).isEmpty() && !trialKey().isEmpty();
}

void HelperModel::saveCredentials()
{
    storeKey(state_.apiKey);
    AppPreferences::setValue(AppPreferences::modelKey, state_.aiModel);
    log(LogKind::info, QStringLiteral("已保存 API Key（只存在这台电脑上）"));
    refreshBalance();
}

QCoro::Task<> HelperModel::storeKey(QString key)
{
    // Started and left to run: the model may be gone when the store answers.
    const QPointer<HelperModel> self(this);
    const auto stored = co_await SecretStore::write(QString::fromLatin1(AppPreferences::legacyApiKey), key);
    if (!self)
        co_return;
    if (!stored.ok) {
        // The key stays in memory for this run; it is never written in the clear.
        warnSecretStoreUnavailable();
        co_return;
    }
    // An earlier version kept the key as a plain preference: now it is safe, drop that copy.
    if (AppPreferences::value(AppPreferences::legacyApiKey))
        AppPreferences::remove(AppPreferences::legacyApiKey);
}

QCoro::Task<> HelperModel::refreshBalance()
{
    const QString key = effectiveKey();
    if (key.isEmpty()) {
        set(&S::balanceUSD, std::nullopt);
        set(&S::balanceError, QStringLiteral("未配置 Key"));
        co_return;
    }

    // saveCredentials() starts this and does not wait: the model may be gone when a reply comes.
    const QPointer<HelperModel> self(this);
    std::optional<double> limit;
    try {
        const QJsonObject subscription = co_await AI::billing(network_, key, kSubscriptionPath);
        if (!self)
            co_return;
        const QJsonValue hardLimit = subscription.value(QLatin1String("hard_limit_usd"));
        if (hardLimit.isDouble())
            limit = hardLimit.toDouble();
    } catch (const AI::Failure &failure) {
        if (!self)
            co_return;
        if (failure.httpStatus == 401)
            set(&S::keyInvalid, true);
        set(&S::balanceUSD, std::nullopt);
        set(&S::balanceError, QStringLiteral("查不到额度"));
        co_return;
    }

    std::optional<double> usedCents;
    try {
        const QJsonObject usage = co_await AI::billing(network_, key, kUsagePath);
        const QJsonValue total = usage.value(QLatin1String("total_usage"));
        usedCents = total.isDouble() ? total.toDouble() : 0.0;
    } catch (const AI::Failure &) {
    }
    if (!self)
        co_return;
    set(&S::keyInvalid, false);
    const bool limitValid = limit && std::isfinite(*limit) && *limit >= 0 && *limit < 100000;
    if (!limitValid) {
        set(&S::balanceUSD, std::nullopt);
        set(&S::balanceError, QStringLiteral("额度接口没返回"));
        co_return;
    }
    const double used = usedCents ? *usedCents / 100 : 0.0;
    set(&S::usedUSD, used);
    set(&S::balanceUSD, usedCents ? std::max(0.0, *limit - used) : *limit);
    set(&S::balanceError, std::nullopt);
}

QCoro::Task<> HelperModel::generate()
{
    const QString key = effectiveKey();
    if (key.isEmpty()) {
        set(&S::showRecharge, true);
        co_return;
    }
    const QString request = TextUtil::trimBlanksAndLineBreaks(state_.requestText);
    if (request.isEmpty()) {
        set(&S::errorText, QStringLiteral("写一下你想改成什么题目"));
        co_return;
    }
    set(&S::generating, true);
    set(&S::generated, std::nullopt);
    set(&S::errorText, std::nullopt);
    log(LogKind::info, QStringLiteral("正在让 AI 生成题目…"));

    QString failure;
    try {
        const StudyConfig config = co_await AI::requestConfig(network_, key, state_.aiModel, request);
        set(&S::generated, config);
        ++generations_;
        log(LogKind::ok, QStringLiteral("AI 生成了 ") + QString::number(config.questions.size())
                             + QStringLiteral(" 道题（") + config.summary() + QStringLiteral("）"));
        co_await refreshBalance();
        set(&S::generating, false);
        co_return;
    } catch (const AI::Failure &error) {
        if (error.httpStatus == 401)
            set(&S::keyInvalid, true);
        failure = error.message;
    } catch (const HelperError &error) {
        failure = error.message;
    }
    log(LogKind::error, failure);
    if (isAboutKeyOrCredit(failure))
        set(&S::showRecharge, true);
    else
        set(&S::errorText, failure);
    set(&S::generating, false);
}
