// The AI key when the system keyring does not take it: the parent is asked
// once whether to keep it in a file only this user can read, the answer
// holds, the file is made and read safely, and the keyring takes the key back
// once it answers again. Runs with the session bus pointing nowhere.
#include <QDirIterator>
#include <QTest>
#include <qt6keychain/keychain.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/AppPreferences.h"
#include "core/SecretStore.h"
#include "support/LogText.h"
#include "support/TestSupport.h"

using namespace TestSupport;
using Trouble = SecretStore::Trouble;

namespace {

const QString keyName = QStringLiteral("qrl.apiKey");

int modeOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Every file under the folder that holds the text.
QStringList filesHolding(const QString &folder, const QByteArray &text)
{
    QStringList holding;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (contentOf(path).contains(text))
            holding << path;
    }
    return holding;
}

// A keyring that can be switched off and on: off, it answers like a session
// without a Secret Service.
class SwitchableKeyring {
public:
    QMap<QString, QString> entries;
    bool answering = false;
    Trouble trouble = Trouble::noService; // why it does not answer

    SwitchableKeyring() : saved_(SecretStore::backend())
    {
        SecretStore::backend() = SecretStore::Backend{
            [this](QString key) { return read(this, key); },
            [this](QString key, QString secret) { return write(this, key, secret); },
            [this](QString key) { return remove(this, key); },
        };
    }
    SwitchableKeyring(const SwitchableKeyring &) = delete;
    SwitchableKeyring &operator=(const SwitchableKeyring &) = delete;
    ~SwitchableKeyring() { SecretStore::backend() = saved_; }

private:
    static QCoro::Task<SecretStore::ReadResult> read(SwitchableKeyring *keyring, QString key)
    {
        if (!keyring->answering)
            co_return SecretStore::ReadResult{false, std::nullopt, "Could not connect", keyring->trouble};
        const auto found = keyring->entries.constFind(key);
        co_return SecretStore::ReadResult{true, found == keyring->entries.cend() ? std::nullopt : std::optional(*found), QString()};
    }
    static QCoro::Task<SecretStore::WriteResult> write(SwitchableKeyring *keyring, QString key, QString secret)
    {
        if (!keyring->answering)
            co_return SecretStore::WriteResult{false, "Could not connect", Trouble::noService};
        keyring->entries.insert(key, secret);
        co_return SecretStore::WriteResult{true, QString()};
    }
    static QCoro::Task<SecretStore::WriteResult> remove(SwitchableKeyring *keyring, QString key)
    {
        if (!keyring->answering)
            co_return SecretStore::WriteResult{false, "Could not connect", Trouble::noService};
        keyring->entries.remove(key);
        co_return SecretStore::WriteResult{true, QString()};
    }

    SecretStore::Backend saved_;
};

// Answers every question with the given choice and keeps them.
void answerWith(HelperModel &model, QList<Question> &asked, int answer)
{
    model.board().setAsker([&asked, answer](Question question) -> QCoro::Task<int> {
        asked.append(question);
        co_return answer;
    });
}

// Saves as the window's 保存 does and lets the balance query it starts end.
void saveKey(HelperModel &model, const QString &key)
{
    model.set(&ModelState::apiKey, key);
    model.ai().saveCredentials();
    QTRY_VERIFY(!model.state().balanceQuerying);
}

}

class KeyFileTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void whatTheKeychainSays_data();
    void whatTheKeychainSays();
    void noBusMeansNoService();
    void fileIsForThisUserOnly();
    void theParentIsAskedOnceAndTheAnswerHolds_data();
    void theParentIsAskedOnceAndTheAnswerHolds();
    void aQuestionLeftOpenIsAskedAgain();
    void aLockedKeyringIsNamedAtStart_data();
    void aLockedKeyringIsNamedAtStart();
    void theKeyringTakesTheKeyBackWhenItAnswers();
    void anUnsafeKeyFileIsRefused_data();
    void anUnsafeKeyFileIsRefused();
    void whichKeyFilesAreRefused_data();
    void whichKeyFilesAreRefused();
    void aStoredKeyThatCannotGoIntoAHeaderIsNotUsed_data();
    void aStoredKeyThatCannotGoIntoAHeaderIsNotUsed();
};

void KeyFileTest::initTestCase()
{
    // Whatever session this runs in, no keyring answers the platform calls.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
}

// Texts libsecret and the Secret Service really give (through QtKeychain).
void KeyFileTest::whatTheKeychainSays_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<Trouble>("trouble");
    QTest::newRow("no bus at the address") << int(QKeychain::OtherError) << "Could not connect: No such file or directory" << Trouble::noService;
    QTest::newRow("no bus, GLib in Chinese") << int(QKeychain::OtherError) << "无法连接：没有那个文件或目录" << Trouble::noService;
    QTest::newRow("a bus without the service") << int(QKeychain::OtherError)
                                               << "The name org.freedesktop.secrets was not provided by any .service files"
                                               << Trouble::noService;
    QTest::newRow("no session bus at all") << int(QKeychain::OtherError) << "Cannot autolaunch D-Bus without X11 $DISPLAY" << Trouble::noService;
    QTest::newRow("no backend") << int(QKeychain::NoBackendAvailable) << "No keychain service available" << Trouble::noService;
    QTest::newRow("unlock prompt dismissed") << int(QKeychain::AccessDenied) << "Cannot create an item in a locked collection" << Trouble::cancelled;
    QTest::newRow("denied by the user") << int(QKeychain::AccessDeniedByUser) << "" << Trouble::cancelled;
    QTest::newRow("new keyring's prompt dismissed") << int(QKeychain::OtherError)
                                                    << "Object does not exist at path “/org/freedesktop/secrets/collection/login”"
                                                    << Trouble::cancelled;
    QTest::newRow("something else") << int(QKeychain::OtherError) << "Received invalid secret from the secret storage" << Trouble::failed;
    QTest::newRow("no entry is no trouble") << int(QKeychain::EntryNotFound) << "Entry not found" << Trouble::none;
}

void KeyFileTest::whatTheKeychainSays()
{
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(Trouble, trouble);
    QCOMPARE(SecretStore::troubleOf(code, message), trouble);
}

// The platform store itself, with nothing on the bus.
void KeyFileTest::noBusMeansNoService()
{
    const SecretStore::ReadResult read = await(SecretStore::read(keyName));
    QVERIFY(!read.available);
    QCOMPARE(read.trouble, Trouble::noService);
    const SecretStore::WriteResult written = await(SecretStore::write(keyName, "sk-nowhere"));
    QVERIFY(!written.ok);
    QCOMPARE(written.trouble, Trouble::noService);
}

void KeyFileTest::fileIsForThisUserOnly()
{
    IsolatedApp app;
    const QString folder = app.config.filePath("Quorrel");
    const QString path = SecretStore::filePath(keyName);
    QCOMPARE(path, folder + "/qrl.apiKey.secret");

    // Made for this user only whatever the umask lets through.
    const mode_t umask = ::umask(0);
    const SecretStore::WriteResult written = await(SecretStore::writeFile(keyName, "sk-密钥-1"));
    ::umask(umask);
    QVERIFY2(written.ok, qPrintable(written.error));
    QCOMPARE(modeOf(folder), 0700);
    QCOMPARE(modeOf(path), 0600);
    QCOMPARE(contentOf(path), QString("sk-密钥-1").toUtf8());
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"qrl.apiKey.secret"}); // no temporary left

    // A link put in its place is replaced, and what it pointed to is left alone.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("target");
    writeFile(target, "not yours");
    QVERIFY(QFile::remove(path) && QFile::link(target, path));
    QVERIFY(await(SecretStore::writeFile(keyName, "sk-2")).ok);
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(modeOf(path), 0600);
    QCOMPARE(contentOf(path), QByteArray("sk-2"));
    QCOMPARE(contentOf(target), QByteArray("not yours"));

    const SecretStore::FileRead read = await(SecretStore::readFile(keyName));
    QCOMPARE(read.state, SecretStore::FileRead::State::read);
    QCOMPARE(read.value, QString("sk-2"));

    SecretStore::FileRemoval removed = await(SecretStore::removeFile(keyName));
    QVERIFY(removed.ok && removed.removed);
    removed = await(SecretStore::removeFile(keyName));
    QVERIFY(removed.ok && !removed.removed);
    QCOMPARE(await(SecretStore::readFile(keyName)).state, SecretStore::FileRead::State::absent);
}

// No keyring on the bus: the first save asks, later saves and starts do not.
void KeyFileTest::theParentIsAskedOnceAndTheAnswerHolds_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("keyAfterRestart");
    QTest::newRow("存到文件") << 0 << "file" << "sk-second";
    QTest::newRow("不存") << 1 << "none" << "";
}

void KeyFileTest::theParentIsAskedOnceAndTheAnswerHolds()
{
    QFETCH(int, answer);
    QFETCH(QString, remembered);
    QFETCH(QString, keyAfterRestart);
    IsolatedApp app;
    app.env.set("BR_AI_BASE", "http://127.0.0.1:1/v1"); // the balance refresh fails at once
    const QString path = SecretStore::filePath(keyName);
    QList<Question> asked;
    {
        HelperModel model;
        answerWith(model, asked, answer);
        settle(model);
        saveKey(model, "sk-first");
        QTRY_COMPARE(AppPreferences::value(KeyCustody::keyFileChoiceKey), std::optional(remembered));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().choices, QStringList({"存到文件", "不存"}));
        QCOMPARE(asked.first().text, "系统的钥匙串（Secret Service）没有回应，AI 密钥存不进去。要不要把密钥存在只有你这个用户能读的文件里（"
                                         + QFileInfo(path).path() + "，权限 600）？");
        model.set(&ModelState::errorText, std::nullopt);
        saveKey(model, "sk-second");
        if (answer == 0) {
            QTRY_COMPARE(contentOf(path), QByteArray("sk-second"));
            QCOMPARE(modeOf(path), 0600);
            QVERIFY(!model.state().errorText);
        } else {
            QTRY_VERIFY(model.state().errorText);
            QVERIFY(model.state().errorText->startsWith("AI Key 没能存进系统密钥库：这次运行里照常能用，关掉 App 后就没了。\n"
                                                        "系统的钥匙串（Secret Service）没有回应。"));
            QVERIFY(logLines(model).contains("info:密钥只在这次运行里有效，下次启动要重新填。"));
        }
        QCOMPARE(asked.size(), 1);
        for (const LogLine &line : model.state().logs)
            QVERIFY2(!line.text.contains("sk-"), qPrintable(line.text));
    }
    HelperModel restarted;
    answerWith(restarted, asked, answer);
    settle(restarted);
    QCOMPARE(restarted.state().apiKey, keyAfterRestart);
    QCOMPARE(asked.size(), 1);
    // The key is in the file when the parent said so, and nowhere else.
    AppPreferences::flush();
    QCOMPARE(filesHolding(app.config.path(), "sk-"), answer == 0 ? QStringList{path} : QStringList{});
    restarted.board().flushRunLog();
    QCOMPARE(filesHolding(app.state.path(), "sk-"), QStringList{});
}

// The window closed with the question open: no answer is remembered, nothing
// is written, and the next save asks again.
void KeyFileTest::aQuestionLeftOpenIsAskedAgain()
{
    IsolatedApp app;
    app.env.set("BR_AI_BASE", "http://127.0.0.1:1/v1");
    QList<Question> asked;
    HelperModel model;
    answerWith(model, asked, -1);
    settle(model);
    saveKey(model, "sk-first");
    QTRY_COMPARE(asked.size(), 1);
    saveKey(model, "sk-second");
    QTRY_COMPARE(asked.size(), 2);
    QVERIFY(!AppPreferences::value(KeyCustody::keyFileChoiceKey));
    QVERIFY(!QFileInfo::exists(SecretStore::filePath(keyName)));
    QVERIFY(!logLines(model).contains("info:密钥只在这次运行里有效，下次启动要重新填。"));
}

// A keyring left locked at start may hold the key: the empty field is explained.
// One that is not there at all holds none, and nothing is said.
void KeyFileTest::aLockedKeyringIsNamedAtStart_data()
{
    QTest::addColumn<Trouble>("trouble");
    QTest::addColumn<bool>("alert");
    QTest::newRow("unlock prompt dismissed") << Trouble::cancelled << true;
    QTest::newRow("no Secret Service") << Trouble::noService << false;
}

void KeyFileTest::aLockedKeyringIsNamedAtStart()
{
    QFETCH(Trouble, trouble);
    QFETCH(bool, alert);
    IsolatedApp app;
    SwitchableKeyring keyring;
    keyring.trouble = trouble;
    HelperModel model;
    settle(model);
    QVERIFY(model.state().apiKey.isEmpty());
    if (alert)
        QCOMPARE(model.state().errorText,
                 std::optional<QString>("系统的钥匙串没有解锁（解锁的窗口被取消了），存着的 AI Key 没读出来。\n"
                                        "解锁桌面的密钥环后重新打开 App；或者重新填 AI Key，再点「保存」。"));
    else
        QVERIFY(!model.state().errorText);
}

// The keyring answers again: the key kept in the file moves into it (the file
// is the newer key, over an older one the keyring still holds), the file goes,
// and a save the keyring takes removes a file too.
void KeyFileTest::theKeyringTakesTheKeyBackWhenItAnswers()
{
    IsolatedApp app;
    app.env.set("BR_AI_BASE", "http://127.0.0.1:1/v1");
    SwitchableKeyring keyring;
    keyring.entries.insert(keyName, "sk-older");
    const QString path = SecretStore::filePath(keyName);
    QList<Question> asked;
    {
        HelperModel model;
        answerWith(model, asked, 0);
        settle(model);
        QVERIFY(model.state().apiKey.isEmpty());
        saveKey(model, "sk-newer");
        QTRY_COMPARE(contentOf(path), QByteArray("sk-newer"));
    }
    keyring.answering = true;
    {
        HelperModel model;
        QSignalSpy started(&model, &HelperModel::startupDone);
        QVERIFY(started.wait(20000));
        QCOMPARE(model.state().apiKey, QString("sk-newer"));
        QTRY_VERIFY(!QFileInfo::exists(path));
        QCOMPARE(keyring.entries.value(keyName), QString("sk-newer"));
        QTRY_VERIFY(logLines(model).contains("info:系统的钥匙串又能用了：AI Key 已挪进钥匙串，密钥文件已删除"));
    }
    QVERIFY(await(SecretStore::writeFile(keyName, "sk-left-behind")).ok);
    keyring.entries.clear();
    keyring.answering = false;
    HelperModel model;
    answerWith(model, asked, 0);
    settle(model);
    QCOMPARE(model.state().apiKey, QString("sk-left-behind"));
    keyring.answering = true;
    saveKey(model, "sk-typed");
    QTRY_VERIFY(!QFileInfo::exists(path));
    QCOMPARE(keyring.entries.value(keyName), QString("sk-typed"));
    QCOMPARE(asked.size(), 1);
}

void KeyFileTest::anUnsafeKeyFileIsRefused_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("why");
    QTest::newRow("readable by everyone") << "chmod 644" << "别的用户也能读（权限 644，应为 600）";
    QTest::newRow("readable by the group") << "chmod 640" << "别的用户也能读（权限 640，应为 600）";
    QTest::newRow("a symbolic link") << "link" << "是个符号链接";
    if (::geteuid() == 0)
        QTest::newRow("another user's") << "chown" << "不属于你这个用户";
}

void KeyFileTest::anUnsafeKeyFileIsRefused()
{
    QFETCH(QString, change);
    QFETCH(QString, why);
    IsolatedApp app;
    const QString path = SecretStore::filePath(keyName);
    QVERIFY(await(SecretStore::writeFile(keyName, "sk-unsafe")).ok);
    QTemporaryDir elsewhere;
    if (change == "link") {
        // Even to a file of this user's with the right mode.
        const QString target = elsewhere.filePath("key");
        QVERIFY(QFile::rename(path, target));
        QVERIFY(QFile::link(target, path));
    } else if (change == "chown") {
        QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
    } else {
        QVERIFY(::chmod(QFile::encodeName(path).constData(), change.mid(6).toInt(nullptr, 8)) == 0);
    }

    const SecretStore::FileRead read = await(SecretStore::readFile(keyName));
    QCOMPARE(read.state, SecretStore::FileRead::State::refused);
    QVERIFY(read.value.isEmpty());
    const QString refusal = "密钥文件 " + path + " " + why + "，没有用它";
    QCOMPARE(read.why, refusal);

    HelperModel model;
    settle(model);
    QVERIFY(model.state().apiKey.isEmpty());
    QCOMPARE(model.state().errorText, std::optional<QString>(refusal + "。\n请重新填 AI Key，再点「保存」。"));
}

// The decision itself, over what the system says of the file: no root needed
// to see another user's file refused.
void KeyFileTest::whichKeyFilesAreRefused_data()
{
    QTest::addColumn<bool>("regular");
    QTest::addColumn<unsigned>("owner");
    QTest::addColumn<unsigned>("mode");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("why"); // empty: read
    QTest::newRow("this user's, 600") << true << 1000u << 0600u << qint64(51) << "";
    QTest::newRow("this user's, 400") << true << 1000u << 0400u << qint64(51) << "";
    QTest::newRow("another user's") << true << 0u << 0600u << qint64(51) << "不属于你这个用户";
    QTest::newRow("nobody's") << true << 65534u << 0600u << qint64(51) << "不属于你这个用户";
    QTest::newRow("a FIFO") << false << 1000u << 0600u << qint64(0) << "不是普通文件";
    QTest::newRow("readable by the group") << true << 1000u << 0640u << qint64(51) << "别的用户也能读（权限 640，应为 600）";
    QTest::newRow("writable by others") << true << 1000u << 0602u << qint64(51) << "别的用户也能读（权限 602，应为 600）";
    QTest::newRow("bigger than a key can be") << true << 1000u << 0600u << qint64(64 * 1024 + 1) << "大得不像密钥";
}

void KeyFileTest::whichKeyFilesAreRefused()
{
    QFETCH(bool, regular);
    QFETCH(unsigned, owner);
    QFETCH(unsigned, mode);
    QFETCH(qint64, size);
    QFETCH(QString, why);
    const std::optional<QString> refusal = SecretStore::fileRefusal({regular, owner, 1000u, mode, size});
    QCOMPARE(refusal.value_or(QString()), why);
}

// A key that would break the HTTP header it goes into (CR LF, a NUL, a
// space, Chinese) or is far too long is not taken from the keyring or the
// file; where it is stored is left alone, and the parent reads why.
void KeyFileTest::aStoredKeyThatCannotGoIntoAHeaderIsNotUsed_data()
{
    QTest::addColumn<bool>("inFile");
    QTest::addColumn<QString>("key");
    QTest::newRow("keyring: CR LF") << false << "sk-a\r\nX-Injected: 1";
    QTest::newRow("keyring: NUL") << false << QString("sk-a") + QChar(0) + "b";
    QTest::newRow("keyring: too long") << false << "sk-" + QString(600, 'a');
    QTest::newRow("file: CR LF") << true << "sk-a\r\nHost: elsewhere";
    QTest::newRow("file: Chinese") << true << "sk-密钥";
}

void KeyFileTest::aStoredKeyThatCannotGoIntoAHeaderIsNotUsed()
{
    QFETCH(bool, inFile);
    QFETCH(QString, key);
    IsolatedApp app;
    SwitchableKeyring keyring;
    if (inFile) {
        QVERIFY(await(SecretStore::writeFile(keyName, key)).ok);
    } else {
        keyring.answering = true;
        keyring.entries.insert(keyName, key);
    }
    HelperModel model;
    settle(model);
    QVERIFY(model.state().apiKey.isEmpty());
    const QString alert = model.state().errorText.value_or("");
    QVERIFY2(alert.startsWith(inFile ? "密钥文件里存的 AI Key不能用：AI Key " : "钥匙串里存的 AI Key不能用：AI Key "), qPrintable(alert));
    QVERIFY(alert.endsWith("重新填 AI Key，再点「保存」。"));
    QVERIFY(!alert.contains("sk-a"));
    if (inFile)
        QCOMPARE(contentOf(SecretStore::filePath(keyName)), key.toUtf8());
    else
        QCOMPARE(keyring.entries.value(keyName), key);
}

QTEST_GUILESS_MAIN(KeyFileTest)
#include "tst_key_file.moc"
