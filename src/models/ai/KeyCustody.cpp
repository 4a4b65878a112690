#include "KeyCustody.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <utility>

#include "core/AppPreferences.h"
#include "core/KeyText.h"
#include "core/TextUtil.h"
#include "models/board/StateBoard.h"
#include "quiz/AiOperations.h"
#include "tvlink/AdbAccess.h"
#include "tvlink/NextSignal.h"

using S = AiFields;

KeyCustody::KeyCustody(StateBoard &board, QObject *parent)
    : QObject(parent), board_(board)
{
    board_.keepOutOfLog(trialKey());
    // Stored values are used as they are, untrimmed. The secure store is read
    // asynchronously by the start-up sequence; until then a plain key left by
    // an earlier version stands in.
    board_.set(&S::apiKey, AppPreferences::value(AppPreferences::legacyApiKey).value_or(QString()));
}

int &KeyCustody::storedKeyWaitMs()
{
    static int wait = 3000;
    return wait;
}

QString KeyCustody::trialKey() { return AiOperations::trialKey(AdbAccess::resources()); }

QString KeyCustody::effectiveKey() const
{
    const QString own = TextUtil::trimBlanksAndLineBreaks(board_.state().apiKey);
    return own.isEmpty() ? trialKey() : own;
}

bool KeyCustody::usingTrialKey() const
{
    return TextUtil::trimBlanksAndLineBreaks(board_.state().apiKey).isEmpty() && !trialKey().isEmpty();
}

QCoro::Task<> KeyCustody::loadStoredKey()
{
    // A locked store may ask the desktop for its password and take long:
    // start-up goes on after a few seconds, and the answer still counts later.
    storedKeyPending_ = true;
    readStoredKey();
    if (storedKeyPending_)
        co_await NextSignal(this, &KeyCustody::storedKeyAnswered, std::chrono::milliseconds(storedKeyWaitMs()));
}

QCoro::Task<> KeyCustody::readStoredKey()
{
    const QPointer<KeyCustody> self(this);
    const QString before = board_.state().apiKey;
    const quint64 saves = keySaves_;
    const QString name = QString::fromLatin1(AppPreferences::legacyApiKey);
    const SecretStore::ReadResult stored = co_await SecretStore::read(name);
    if (!self)
        co_return;
    // A file is kept only while the store does not take the key, and goes as
    // soon as it does: when there is one, it holds the newest key.
    const SecretStore::FileRead file = co_await SecretStore::readFile(name);
    if (!self)
        co_return;
    storedKeyPending_ = false;
    // A key typed or saved while the store was answering wins over its answer.
    const bool untouched = board_.state().apiKey == before && keySaves_ == saves;
    // A stored key that cannot go into a request is not taken (and not
    // touched where it is stored): the parent is told to enter it again.
    const auto unusable = [](const std::optional<QString> &key) {
        return key && KeyText::problem(TextUtil::trimBlanksAndLineBreaks(*key)).has_value();
    };
    const bool fileRead = file.state == SecretStore::FileRead::State::read;
    if (untouched && ((fileRead && unusable(file.value)) || (!fileRead && unusable(stored.value)))) {
        const QString where = fileRead ? QStringLiteral("密钥文件里存的 AI Key") : QStringLiteral("钥匙串里存的 AI Key");
        board_.log(LogKind::warn, where + QStringLiteral("有不该有的字符或太长，没有用它"));
        board_.set(&ModelState::errorText, where + QStringLiteral("不能用：")
                                               + *KeyText::problem(TextUtil::trimBlanksAndLineBreaks(fileRead ? file.value : *stored.value))
                                               + QStringLiteral("\n重新填 AI Key，再点「保存」。"));
        emit storedKeyAnswered();
        co_return;
    }
    if (fileRead && untouched) {
        board_.set(&S::apiKey, file.value);
        if (stored.available)
            moveFileKeyIntoStore(file.value);
        else
            board_.log(LogKind::info, QStringLiteral("系统的钥匙串没有回应，AI Key 用的是密钥文件里存的（只有你能读）"));
    } else {
        const bool fromStore = stored.value && untouched;
        if (fromStore)
            board_.set(&S::apiKey, *stored.value);
        else if (!stored.available)
            warnSecretStoreUnavailable();
        // A keyring left locked may well hold a key: an empty field must not look like none was saved.
        if (!stored.available && stored.trouble == SecretStore::Trouble::cancelled && file.why.isEmpty() && untouched)
            board_.set(&ModelState::errorText,
                       QStringLiteral("系统的钥匙串没有解锁（解锁的窗口被取消了），存着的 AI Key 没读出来。\n"
                                      "解锁桌面的密钥环后重新打开 App；或者重新填 AI Key，再点「保存」。"));
        if (!file.why.isEmpty()) {
            board_.log(LogKind::warn, file.why);
            if (!fromStore)
                board_.set(&ModelState::errorText, file.why + QStringLiteral("。\n请重新填 AI Key，再点「保存」。"));
        }
    }
    emit storedKeyAnswered();
}

QCoro::Task<> KeyCustody::moveFileKeyIntoStore(QString key)
{
    const QPointer<KeyCustody> self(this);
    const quint64 saves = keySaves_;
    const QString name = QString::fromLatin1(AppPreferences::legacyApiKey);
    const SecretStore::WriteResult stored = co_await SecretStore::write(name, key);
    // Not taken: the file stays and is read again next time. A save meanwhile
    // wrote after this and settles the file itself.
    if (!self || !stored.ok || keySaves_ != saves)
        co_return;
    const SecretStore::FileRemoval removed = co_await SecretStore::removeFile(name);
    if (!self)
        co_return;
    if (removed.ok)
        board_.log(LogKind::info, QStringLiteral("系统的钥匙串又能用了：AI Key 已挪进钥匙串，密钥文件已删除"));
    else
        board_.log(LogKind::warn, QStringLiteral("AI Key 已挪进系统的钥匙串，但") + removed.why);
}

void KeyCustody::warnSecretStoreUnavailable()
{
    if (secretStoreWarned_)
        return;
    secretStoreWarned_ = true;
    board_.log(LogKind::warn, QStringLiteral("系统密钥库不可用，AI Key 只在本次运行中有效"));
}

void KeyCustody::saveKey()
{
    // A key that cannot go into a request is not stored; the field keeps it to be mended.
    if (const std::optional<QString> bad = KeyText::problem(TextUtil::trimBlanksAndLineBreaks(board_.state().apiKey))) {
        board_.set(&ModelState::errorText, *bad + QStringLiteral("\n没有保存。"));
        return;
    }
    storeKey(board_.state().apiKey, ++keySaves_); // says it is saved once the store has confirmed
}

QCoro::Task<> KeyCustody::storeKey(QString key, quint64 save)
{
    // Started and left to run: the model may be gone when the store answers.
    const QPointer<KeyCustody> self(this);
    const QString name = QString::fromLatin1(AppPreferences::legacyApiKey);
    const SecretStore::WriteResult stored = co_await SecretStore::write(name, key);
    if (!self)
        co_return;
    if (!stored.ok) {
        co_await keepOutsideTheStore(std::move(key), save, stored);
        co_return;
    }
    storeTookSave_ = std::max(storeTookSave_, save);
    board_.log(LogKind::info, QStringLiteral("已保存 API Key（只存在这台电脑上）"));
    // An earlier version kept the key as a plain preference: now it is safe, drop that copy.
    if (AppPreferences::value(AppPreferences::legacyApiKey))
        AppPreferences::remove(AppPreferences::legacyApiKey);
    // The store took the key: a file kept while it did not goes.
    const SecretStore::FileRemoval removed = co_await SecretStore::removeFile(name);
    if (!self)
        co_return;
    if (removed.removed)
        board_.log(LogKind::info, QStringLiteral("系统的钥匙串又能用了，密钥文件已删除"));
    else if (!removed.ok)
        board_.log(LogKind::warn, removed.why);
}

namespace {

// What went wrong with the store, as the parent reads it.
QString troubleText(const SecretStore::WriteResult &refused)
{
    switch (refused.trouble) {
    case SecretStore::Trouble::noService:
        return QStringLiteral("系统的钥匙串（Secret Service）没有回应");
    case SecretStore::Trouble::cancelled:
        return QStringLiteral("系统的钥匙串没有解锁（它要你解锁或设密码的窗口被取消了）");
    default:
        return refused.error.isEmpty() ? QStringLiteral("系统的钥匙串（Secret Service）出了错")
                                       : QStringLiteral("系统的钥匙串（Secret Service）出了错（") + refused.error + QStringLiteral("）");
    }
}

QString whatToDo(SecretStore::Trouble trouble)
{
    switch (trouble) {
    case SecretStore::Trouble::noService:
        return QStringLiteral("要下次还能用：装好并设置 GNOME 密钥环（gnome-keyring）后，再点一次「保存」。");
    case SecretStore::Trouble::cancelled:
        return QStringLiteral("要下次还能用：解锁桌面的密钥环（钥匙串）后，再点一次「保存」。");
    default:
        return QStringLiteral("请解锁桌面的密钥环（钥匙串）；没有的话，装好并设置 GNOME 密钥环"
                              "（gnome-keyring）后，再点一次「保存」。");
    }
}

// The folder as the parent knows it (~ for the home folder).
QString shownFolder(const QString &file)
{
    const QString folder = QFileInfo(file).path();
    const QString home = QDir::homePath();
    return folder.startsWith(home + QLatin1Char('/')) ? QStringLiteral("~") + folder.mid(home.size()) : folder;
}

}

QCoro::Task<> KeyCustody::keepOutsideTheStore(QString key, quint64 save, SecretStore::WriteResult refused)
{
    const QPointer<KeyCustody> self(this);
    const QString name = QString::fromLatin1(AppPreferences::legacyApiKey);
    const QString why = troubleText(refused);
    const QString lost = QStringLiteral("AI Key 没能存进系统密钥库：这次运行里照常能用，关掉 App 后就没了。\n");
    if (TextUtil::trimBlanksAndLineBreaks(key).isEmpty()) {
        // No key to keep; a file kept earlier must not bring the old one back.
        const SecretStore::FileRemoval removed = co_await SecretStore::removeFile(name);
        if (!self)
            co_return;
        if (!removed.ok)
            board_.log(LogKind::warn, removed.why);
    } else {
        std::optional<QString> choice = AppPreferences::value(keyFileChoiceKey);
        if (!choice) {
            if (offering_) { // the question on screen answers for this key too
                if (save > offeredSave_) {
                    offeredKey_ = key;
                    offeredSave_ = save;
                }
                co_return;
            }
            offering_ = true;
            offeredKey_ = key;
            offeredSave_ = save;
            const Question question{
                QStringLiteral("AI 密钥存不进钥匙串"),
                why + QStringLiteral("，AI 密钥存不进去。要不要把密钥存在只有你这个用户能读的文件里（")
                    + shownFolder(SecretStore::filePath(name)) + QStringLiteral("，权限 600）？"),
                {QStringLiteral("存到文件"), QStringLiteral("不存")},
                1}; // a key is written to a file only on the parent's word
            const std::optional<int> answer = co_await board_.answerOf(question);
            if (!self)
                co_return;
            offering_ = false;
            if (!answer) { // the window went away unanswered: ask again next time
                offeredKey_.clear();
                co_return;
            }
            choice = *answer == 0 ? QStringLiteral("file") : QStringLiteral("none");
            AppPreferences::setValue(keyFileChoiceKey, *choice);
            key = std::exchange(offeredKey_, QString());
            save = offeredSave_;
            if (*choice != QStringLiteral("file"))
                board_.log(LogKind::info, QStringLiteral("密钥只在这次运行里有效，下次启动要重新填。"));
        }
        if (storeTookSave_ > save)
            co_return; // a later save went into the store: nothing left to keep
        if (*choice == QStringLiteral("file")) {
            const SecretStore::WriteResult kept = co_await SecretStore::writeFile(name, key);
            if (!self)
                co_return;
            if (kept.ok) {
                board_.log(LogKind::info, QStringLiteral("已保存 API Key：") + why
                                              + QStringLiteral("，存在只有你能读的密钥文件里（")
                                              + shownFolder(SecretStore::filePath(name))
                                              + QStringLiteral("，权限 600）；钥匙串能用时会挪进钥匙串"));
                if (AppPreferences::value(AppPreferences::legacyApiKey))
                    AppPreferences::remove(AppPreferences::legacyApiKey);
                co_return;
            }
            board_.log(LogKind::warn, kept.error);
            board_.set(&ModelState::errorText,
                       QStringLiteral("AI Key 没能存进系统密钥库，也没能存进密钥文件：这次运行里照常能用，关掉 App 后就没了。\n")
                           + why + QStringLiteral("；") + kept.error + QStringLiteral("。"));
            co_return;
        }
    }
    // The key stays in memory for this run only.
    warnSecretStoreUnavailable();
    board_.set(&ModelState::errorText, lost + why + QStringLiteral("。\n") + whatToDo(refused.trouble));
}
