#include "AiModel.h"

#include <QCoroSignal>
#include <QNetworkReply>
#include <QPointer>

#include "core/AppPreferences.h"
#include "core/SecretStore.h"
#include "core/TextUtil.h"
#include "models/board/StateBoard.h"
#include "quiz/AiOperations.h"
#include "tvlink/AdbAccess.h"

using S = AiFields;

namespace {

void abortAll(QNetworkAccessManager &network)
{
    for (QNetworkReply *reply : network.findChildren<QNetworkReply *>())
        reply->abort();
}

}

AiModel::AiModel(StateBoard &board, QObject *parent)
    : QObject(parent), board_(board)
{
    board_.keepOutOfLog(trialKey());
    // Stored values are used as they are, untrimmed. The secure store is read
    // asynchronously by the start-up sequence; until then a plain key left by
    // an earlier version stands in.
    board_.set(&S::apiKey, AppPreferences::value(AppPreferences::legacyApiKey).value_or(QString()));
    board_.set(&S::aiModel, AppPreferences::value(AppPreferences::modelKey).value_or(QStringLiteral("deepseek-chat")));
}

int &AiModel::storedKeyWaitMs()
{
    static int wait = 3000;
    return wait;
}

QString AiModel::trialKey() { return AiOperations::trialKey(AdbAccess::resources()); }

QString AiModel::effectiveKey() const
{
    const QString own = TextUtil::trimBlanksAndLineBreaks(board_.state().apiKey);
    return own.isEmpty() ? trialKey() : own;
}

bool AiModel::usingTrialKey() const
{
    return TextUtil::trimBlanksAndLineBreaks(board_.state().apiKey).isEmpty() && !trialKey().isEmpty();
}

// ---- The stored key ----------------------------------------------------

QCoro::Task<> AiModel::loadStoredKey()
{
    // A locked store may ask the desktop for its password and take long:
    // start-up goes on after a few seconds, and the answer still counts later.
    storedKeyPending_ = true;
    readStoredKey();
    if (storedKeyPending_)
        co_await qCoro(this, &AiModel::storedKeyAnswered, std::chrono::milliseconds(storedKeyWaitMs()));
}

QCoro::Task<> AiModel::readStoredKey()
{
    const QPointer<AiModel> self(this);
    const QString before = board_.state().apiKey;
    const quint64 saves = keySaves_;
    const SecretStore::ReadResult stored = co_await SecretStore::read(QString::fromLatin1(AppPreferences::legacyApiKey));
    if (!self)
        co_return;
    storedKeyPending_ = false;
    // A key typed or saved while the store was answering wins over its answer.
    const bool untouched = board_.state().apiKey == before && keySaves_ == saves;
    if (stored.value && untouched)
        board_.set(&S::apiKey, *stored.value);
    else if (!stored.available)
        warnSecretStoreUnavailable();
    emit storedKeyAnswered();
}

void AiModel::warnSecretStoreUnavailable()
{
    if (secretStoreWarned_)
        return;
    secretStoreWarned_ = true;
    board_.log(LogKind::warn, QStringLiteral("系统密钥库不可用，AI Key 只在本次运行中有效"));
}

void AiModel::saveCredentials()
{
    ++keySaves_;
    storeKey(board_.state().apiKey); // says it is saved once the store has confirmed
    AppPreferences::setValue(AppPreferences::modelKey, board_.state().aiModel);
    refreshBalance();
}

QCoro::Task<> AiModel::storeKey(QString key)
{
    // Started and left to run: the model may be gone when the store answers.
    const QPointer<AiModel> self(this);
    const SecretStore::WriteResult stored = co_await SecretStore::write(QString::fromLatin1(AppPreferences::legacyApiKey), key);
    if (!self)
        co_return;
    if (!stored.ok) {
        // The key stays in memory for this run; it is never written in the clear.
        warnSecretStoreUnavailable();
        board_.set(&ModelState::errorText,
                   QStringLiteral("AI Key 没能存进系统密钥库：这次运行里照常能用，关掉 App 后就没了。\n"
                                  "请解锁桌面的密钥环（钥匙串）；没有的话，装好并设置 GNOME 密钥环"
                                  "（gnome-keyring）后，再点一次「保存」。"));
        co_return;
    }
    board_.log(LogKind::info, QStringLiteral("已保存 API Key（只存在这台电脑上）"));
    // An earlier version kept the key as a plain preference: now it is safe, drop that copy.
    if (AppPreferences::value(AppPreferences::legacyApiKey))
        AppPreferences::remove(AppPreferences::legacyApiKey);
}

// ---- Balance and questions ---------------------------------------------

QCoro::Task<> AiModel::refreshBalance()
{
    const QString key = effectiveKey();
    if (key.isEmpty()) {
        board_.set(&S::balanceUSD, std::nullopt);
        board_.set(&S::balanceError, QStringLiteral("未配置 Key"));
        co_return;
    }
    // saveCredentials() starts this and does not wait: the model may be gone when a reply comes.
    const QPointer<AiModel> self(this);
    board_.set(&S::balanceQuerying, true);
    const Result<AiOperations::Balance> read = co_await AiOperations::readBalance(network_, key);
    if (!self)
        co_return;
    board_.set(&S::balanceQuerying, false);
    if (read.outcome.why == Outcome::Why::keyRejected)
        board_.set(&S::keyInvalid, true);
    else if (read.outcome.ok || read.value)
        board_.set(&S::keyInvalid, false);
    if (read.value && read.value->usedUSD)
        board_.set(&S::usedUSD, read.value->usedUSD);
    board_.set(&S::balanceUSD, read.value ? read.value->balanceUSD : std::nullopt);
    board_.set(&S::balanceError, read.outcome.ok ? std::nullopt : std::optional<QString>(read.outcome.message));
}

QCoro::Task<Outcome> AiModel::generate()
{
    const QString key = effectiveKey();
    if (key.isEmpty()) {
        board_.set(&S::showRecharge, true);
        co_return Outcome::failure();
    }
    const QString request = TextUtil::trimBlanksAndLineBreaks(board_.state().requestText);
    if (request.isEmpty())
        co_return board_.present(Outcome::failure(QStringLiteral("写一下你想改成什么题目")));
    board_.set(&S::generating, true);
    board_.set(&S::generated, std::nullopt);
    board_.set(&ModelState::errorText, std::nullopt);
    board_.log(LogKind::info, QStringLiteral("正在让 AI 生成题目…"));

    generationCancelled_ = false;
    const QPointer<AiModel> self(this);
    const Result<StudyConfig> written =
        co_await AiOperations::writeQuestions(generationNetwork_, key, board_.state().aiModel, request);
    if (!self)
        co_return written.outcome;
    if (generationCancelled_) {
        generationCancelled_ = false;
        board_.log(LogKind::info, QStringLiteral("已取消出题"));
        board_.set(&S::generating, false);
        co_return Outcome::cancelledByParent(QStringLiteral("你取消了出题"));
    }
    if (written.value) {
        board_.set(&S::generated, written.value);
        board_.log(LogKind::ok, QStringLiteral("AI 生成了 ") + QString::number(written.value->questions.size())
                                    + QStringLiteral(" 道题（") + written.value->summary() + QStringLiteral("）"));
        co_await refreshBalance();
        if (self)
            board_.set(&S::generating, false);
        co_return Outcome::success();
    }
    const Outcome &failed = written.outcome;
    if (failed.why == Outcome::Why::keyRejected)
        board_.set(&S::keyInvalid, true);
    board_.log(LogKind::error, failed.message);
    if (AiOperations::isAboutKeyOrCredit(failed.message))
        board_.set(&S::showRecharge, true);
    else
        board_.set(&ModelState::errorText, failed.message);
    board_.set(&S::generating, false);
    co_return Outcome::failure(failed.message);
}

void AiModel::cancelGeneration()
{
    if (!board_.state().generating)
        return;
    generationCancelled_ = true;
    abortAll(generationNetwork_);
}
