// Runs with no reachable Secret Service (the test's environment points the
// session bus nowhere): the key works for this run and is written nowhere.
#include <QDirIterator>
#include <QTest>

#include "core/AppPreferences.h"
#include "support/LogText.h"
#include "support/TestSupport.h"

using namespace TestSupport;

class NoSecretServiceTest : public QObject {
    Q_OBJECT
private slots:
    void keyLivesForThisRunOnly();
};

void NoSecretServiceTest::keyLivesForThisRunOnly()
{
    IsolatedApp app;
    app.env.set("BR_AI_BASE", "http://127.0.0.1:1/v1"); // nothing listens: the balance refresh fails at once
    HelperModel model;
    QSignalSpy done(&model, &HelperModel::startupDone);
    QVERIFY(done.wait(20000));
    model.set(&ModelState::apiKey, QString("sk-secret-in-memory"));
    model.ai().saveCredentials();
    QTest::qWait(500);

    const QString warning = "warn:系统密钥库不可用，AI Key 只在本次运行中有效";
    QCOMPARE(logLines(model).count(warning), 1);
    // Not said to be saved: the parent is told what to do instead.
    QVERIFY(!logLines(model).contains("info:已保存 API Key（只存在这台电脑上）"));
    QVERIFY(model.state().errorText && model.state().errorText->startsWith("AI Key 没能存进系统密钥库"));
    QCOMPARE(model.ai().effectiveKey(), QString("sk-secret-in-memory"));
    QVERIFY(AppPreferences::value(AppPreferences::modelKey)); // the preferences were written ...
    AppPreferences::flush();
    QDirIterator files(app.config.path(), QDir::Files, QDirIterator::Subdirectories);
    QVERIFY(files.hasNext());
    while (files.hasNext()) { // ... but hold no key
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains("sk-secret"), qPrintable(file.fileName()));
    }
    for (const LogLine &line : model.state().logs)
        QVERIFY(!line.text.contains("sk-secret"));
}

QTEST_GUILESS_MAIN(NoSecretServiceTest)
#include "tst_no_secret_service.moc"
