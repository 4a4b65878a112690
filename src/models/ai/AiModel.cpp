#include "AiModel.h"

#include <QNetworkReply>
#include <QPointer>

#include "core/AppPreferences.h"
#include "core/KeyText.h"
#include "core/TextUtil.h"
#include "models/board/StateBoard.h"
#include "quiz/AiOperations.h"

using S = AiFields;

namespace {

void abortAll(QNetworkAccessManager &network)
{
    for (QNetworkReply *reply : network.findChildren<QNetworkReply *>())
        reply->abort();
}

}

AiModel::AiModel(StateBoard &board, QObject *parent)
    : QObject(parent), board_(board), keys_(board)
{
    board_.set(&S::aiModel, AppPreferences::value(AppPreferences::modelKey).value_or(QStringLiteral("deepseek-chat")));
}

void AiModel::saveCredentials()
{
    keys_.saveKey();
    AppPreferences::setValue(AppPreferences::modelKey, board_.state().aiModel);
    refreshBalance();
}

QCoro::Task<> AiModel::refreshBalance()
{
    const QString key = effectiveKey();
    if (key.isEmpty()) {
        board_.set(&S::balanceUSD, std::nullopt);
        board_.set(&S::balanceError, QStringLiteral("未配置 Key"));
        co_return;
    }
    if (KeyText::problem(key)) {
        board_.set(&S::balanceQuerying, false);
        board_.set(&S::balanceUSD, std::nullopt);
        board_.set(&S::balanceError, QStringLiteral("Key 不能用"));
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
    // No key is no credit problem: the parent is told where to put one.
    if (key.isEmpty())
        co_return board_.present(Outcome::failure(QStringLiteral("还没填 AI Key：在「Brevant」页或左下角「充值 / 换 Key」里填上你的 AI Key，再出题。"),
                                                  Outcome::Why::noKey));
    if (const std::optional<QString> bad = KeyText::problem(key))
        co_return board_.present(Outcome::failure(*bad));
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
    // The top-up sheet only for a credit the service says is used up.
    if (failed.why == Outcome::Why::noCredit)
        board_.set(&S::showRecharge, true);
    else
        board_.set(&ModelState::errorText, failed.message);
    board_.set(&S::generating, false);
    co_return Outcome::failure(failed.message, failed.why);
}

void AiModel::cancelGeneration()
{
    if (!board_.state().generating)
        return;
    generationCancelled_ = true;
    abortAll(generationNetwork_);
}
