#include <QTest>

#include "core/AppPreferences.h"
#include "core/SecretStore.h"
#include "support/TestSupport.h"

using namespace TestSupport;

// Runs against a real Secret Service: the test command starts a private D-Bus
// session with an unlocked gnome-keyring.
class SecretStoreTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Any other session's keyring may be the keyring of whoever runs the
        // tests, holding their own AI key under the app's name (qrl.apiKey),
        // which these tests overwrite and remove. scripts/test.sh (and
        // sanitize.sh) start the private one and say so by QRL_REQUIRE_KEYRING.
        if (!qEnvironmentVariableIsSet("QRL_REQUIRE_KEYRING"))
            QSKIP("only in the private keyring session of scripts/test.sh");
        const auto probe = await(SecretStore::read("qrl.test.probe"));
        if (!probe.available)
            QFAIL(qPrintable("no Secret Service: " + probe.error));
    }

    void writeReadRemove()
    {
        const QString key = "qrl.test." + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString secret = "sk-测试-" + QUuid::createUuid().toString();
        QVERIFY(await(SecretStore::write(key, secret)).ok);

        const auto stored = await(SecretStore::read(key));
        QVERIFY(stored.available);
        QCOMPARE(stored.value, std::optional(secret));

        QVERIFY(await(SecretStore::remove(key)).ok);
        const auto gone = await(SecretStore::read(key));
        QVERIFY(gone.available);
        QVERIFY(!gone.value);
    }

    void modelLoadsTheStoredKeyAtStartup()
    {
        IsolatedApp app;
        QVERIFY(await(SecretStore::write("qrl.apiKey", "sk-from-keyring")).ok);
        HelperModel model;
        settle(model);
        QCOMPARE(model.state().apiKey, QString("sk-from-keyring"));
        QVERIFY(await(SecretStore::remove("qrl.apiKey")).ok);
    }

    void savedKeyReachesAFreshModel()
    {
        IsolatedApp app;
        app.env.set("BR_AI_BASE", "http://127.0.0.1:1/v1");
        {
            HelperModel model;
            settle(model);
            model.set(&ModelState::apiKey, QString("sk-saved-for-later"));
            model.ai().saveCredentials();
            QTRY_COMPARE(await(SecretStore::read("qrl.apiKey")).value, std::optional<QString>("sk-saved-for-later"));
        }
        HelperModel fresh;
        settle(fresh);
        QCOMPARE(fresh.state().apiKey, QString("sk-saved-for-later"));
        QVERIFY(await(SecretStore::remove("qrl.apiKey")).ok);
    }

    void plainKeyOfAnEarlierVersionMovesIntoTheStore()
    {
        IsolatedApp app;
        app.env.set("BR_AI_BASE", "http://127.0.0.1:1/v1");
        QVERIFY(await(SecretStore::remove("qrl.apiKey")).ok);
        AppPreferences::setValue(AppPreferences::legacyApiKey, "sk-plain-old");
        HelperModel model;
        settle(model);
        QCOMPARE(model.state().apiKey, QString("sk-plain-old"));

        model.ai().saveCredentials();
        QTRY_VERIFY(!AppPreferences::value(AppPreferences::legacyApiKey));
        QCOMPARE(await(SecretStore::read("qrl.apiKey")).value, std::optional<QString>("sk-plain-old"));
        QVERIFY(await(SecretStore::remove("qrl.apiKey")).ok);
    }

    // A key kept in the file while the keyring did not answer moves into it
    // at the first start it answers, and the file goes.
    void keyKeptInAFileMovesIntoTheKeyring()
    {
        IsolatedApp app;
        app.env.set("BR_AI_BASE", "http://127.0.0.1:1/v1");
        QVERIFY(await(SecretStore::write("qrl.apiKey", "sk-older-in-keyring")).ok);
        QVERIFY(await(SecretStore::writeFile("qrl.apiKey", "sk-kept-in-file")).ok);
        HelperModel model;
        settle(model);
        QCOMPARE(model.state().apiKey, QString("sk-kept-in-file"));
        QTRY_VERIFY(!QFileInfo::exists(SecretStore::filePath("qrl.apiKey")));
        QCOMPARE(await(SecretStore::read("qrl.apiKey")).value, std::optional<QString>("sk-kept-in-file"));
        QVERIFY(await(SecretStore::remove("qrl.apiKey")).ok);
    }
};

QTEST_GUILESS_MAIN(SecretStoreTest)
#include "tst_secret_store.moc"
