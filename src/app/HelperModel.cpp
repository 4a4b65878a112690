#include "HelperModel.h"

#include <QDateTime>
#include <QSettings>
#include <QUuid>

#include "AppPreferences.h"
#include "SecretStore.h"

namespace {
constexpr qsizetype kMaxLogLines = 500;
constexpr int kDeviceCheckIntervalMs = 8000;
}

HelperModel::HelperModel(QObject *parent)
    : QObject(parent)
{
    // Stored values are used as they are, untrimmed. The secure store is read
    // asynchronously by the start-up sequence; until then a plain key left by
    // an earlier version stands in.
    state_.ip = AppPreferences::value(AppPreferences::ipKey).value_or(QString());
    state_.apiKey = AppPreferences::value(AppPreferences::legacyApiKey).value_or(QString());
    state_.aiModel = AppPreferences::value(AppPreferences::modelKey).value_or(QStringLiteral("deepseek-chat"));

    log(LogKind::info, QStringLiteral("Brevant助手已启动"));

    if (const auto tab = Tabs::fromRaw(qEnvironmentVariable("BR_TAB")))
        state_.tab = *tab;

    // The start-up sequence runs once construction has returned.
    QMetaObject::invokeMethod(this, [this] { runStartup(); }, Qt::QueuedConnection);

    ticker_ = new QTimer(this);
    ticker_->setInterval(kDeviceCheckIntervalMs);
    QObject::connect(ticker_, &QTimer::timeout, this, [self = QPointer<HelperModel>(this)] {
        if (self)
            self->refreshDevice(true);
    });
    ticker_->start();
}

HelperModel::~HelperModel() = default;

void HelperModel::log(LogKind kind, const QString &text)
{
    state_.logs.append(LogLine{QUuid::createUuid(), QDateTime::currentDateTime(), kind, text});
    if (state_.logs.size() > kMaxLogLines)
        state_.logs.remove(0, state_.logs.size() - kMaxLogLines);
    emit changed(Field::logs);
}

void HelperModel::clearLogs()
{
    set(&ModelState::logs, QList<LogLine>());
}

QCoro::Task<> HelperModel::loadStoredKey()
{
    const auto stored = co_await SecretStore::read(QString::fromLatin1(AppPreferences::legacyApiKey));
    if (stored.value)
        set(&ModelState::apiKey, *stored.value);
    else if (!stored.available)
        warnSecretStoreUnavailable();
}

void HelperModel::warnSecretStoreUnavailable()
{
    if (secretStoreWarned_)
        return;
    secretStoreWarned_ = true;
    log(LogKind::warn, QStringLiteral("系统密钥库不可用，AI Key 只在本次运行中有效"));
}

QCoro::Task<> HelperModel::runStartup()
{
    co_await loadStoredKey();
    co_await refreshDevice(true);
    co_await refreshAllStates();
    co_await refreshBalance();
    const QString agentMessage = qEnvironmentVariable("BR_AGENT_MSG");
    if (!agentMessage.isEmpty())
        co_await agentSend(agentMessage);
    co_await checkForUpdates(false);
    startupFinished_ = true;
    emit startupDone();
}
