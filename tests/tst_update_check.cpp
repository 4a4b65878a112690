// The update service's answer as the app reads it, and version comparison.
#include <QTest>

#include "support/FakeHttpService.h"
#include "support/TestSupport.h"
#include "update/RunningBundle.h"
#include "update/VersionCompare.h"

using namespace TestSupport;
using Reply = FakeHttpService::Reply;

class UpdateCheckTest : public QObject {
    Q_OBJECT
private slots:
    void versions_data();
    void versions();
    void check_data();
    void check();
    void checkWithTheServiceDown();
    void aPackagedCopy_data();
    void aPackagedCopy();
};

void UpdateCheckTest::versions_data()
{
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("newer");
    QTest::newRow("numbers, not text") << "1.2.10" << "1.2.9" << true;
    QTest::newRow("missing part counts 0") << "1.2" << "1.2.0" << false;
    QTest::newRow("major") << "2.0" << "1.9.9" << true;
    QTest::newRow("unreadable current") << "1.0" << "0" << true;
    QTest::newRow("suffix makes a piece 0") << "1.3beta" << "1.2" << false;
    QTest::newRow("empty pieces dropped") << "1..3" << "1.2" << true;
    QTest::newRow("same") << "1.0.0" << "1.0.0" << false;
    QTest::newRow("older") << "0.9" << "1.0" << false;
}

void UpdateCheckTest::versions()
{
    QFETCH(QString, offered);
    QFETCH(QString, current);
    QTEST(VersionCompare::isNewer(offered, current), "newer");
    QCOMPARE(VersionCompare::versionValue("1..2"), QList<qint64>({1, 2}));
    QCOMPARE(VersionCompare::versionValue(""), QList<qint64>());
    QCOMPARE(VersionCompare::versionValue("+3. 4.x"), QList<qint64>({3, 0, 0}));
}

void UpdateCheckTest::check_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<bool>("offered");
    const QByteArray newer = R"({"ok":true,"data":{"version":"9.1","url":"https://x/q.zip","notes":"新功能","force":true}})";
    const QByteArray same = R"({"ok":true,"data":{"version":"1.0","url":"https://x/q.zip"}})";
    QTest::newRow("newer at start") << newer << false << "" << true;
    QTest::newRow("newer, manual: no toast") << newer << true << "" << true;
    QTest::newRow("not newer, manual") << same << true << "已经是最新版 v1.0.0" << false;
    QTest::newRow("not newer at start") << same << false << "" << false;
    QTest::newRow("ok false") << QByteArray(R"({"ok":false,"data":{"version":"9","url":"u"}})") << true << "检查更新失败" << false;
    QTest::newRow("no url") << QByteArray(R"({"ok":true,"data":{"version":"9"}})") << true << "检查更新失败" << false;
    QTest::newRow("empty url") << QByteArray(R"({"ok":true,"data":{"version":"9","url":""}})") << true << "检查更新失败"
                               << false;
    QTest::newRow("not JSON") << QByteArray("<html>") << true << "检查更新失败" << false;
    QTest::newRow("not JSON at start") << QByteArray("<html>") << false << "" << false;
}

void UpdateCheckTest::check()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, manual);
    QFETCH(QString, toast);
    QFETCH(bool, offered);
    IsolatedApp app;
    FakeHttpService service;
    app.env.set("BR_WEB_BASE", service.base().toUtf8());
    HelperModel model;
    settle(model);
    service.requests.clear();
    service.on("/quorrel/api/update.php", Reply{200, body});

    await(model.update().check(manual));

    QCOMPARE(service.requests.first().query, QString("platform=linux"));
    QCOMPARE(model.state().toast.value_or(""), toast);
    QCOMPARE(model.state().update.has_value(), offered);
    if (offered) {
        QCOMPARE(model.state().update->version, QString("9.1"));
        QCOMPARE(model.state().update->notes, QString("新功能"));
        QVERIFY(model.state().update->force);
    }
    QVERIFY(model.state().logs.isEmpty() && !model.state().errorText);
}

void UpdateCheckTest::checkWithTheServiceDown()
{
    IsolatedApp app;
    HelperModel model;
    settle(model);
    await(model.update().check(false));
    QVERIFY(!model.state().toast);
    await(model.update().check(true));
    QVERIFY2(model.state().toast.value_or("").startsWith("检查更新失败："), qPrintable(model.state().toast.value_or("")));
}

// A copy from the Debian package reads the same answer, names a newer version
// and opens the desktop's software updater; it never downloads the bundle.
void UpdateCheckTest::aPackagedCopy_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<bool>("updaterInstalled");
    QTest::addColumn<bool>("updaterStarts");
    const QByteArray newer = R"({"ok":true,"data":{"version":"1.0.1","url":"https://x/Quorrel-1.0.1-linux.zip"}})";
    QTest::newRow("newer, GNOME Software there") << newer << "" << true << true;
    QTest::newRow("newer, no updater: the apt command") << newer << "" << false << false;
    QTest::newRow("newer, the updater does not start") << newer << "" << true << false;
    QTest::newRow("same") << QByteArray(R"({"ok":true,"data":{"version":"1.0.0","url":"https://x/q.zip"}})")
                          << "已经是最新版 v1.0.0" << true << true;
    QTest::newRow("older") << QByteArray(R"({"ok":true,"data":{"version":"0.9.9","url":"https://x/q.zip"}})")
                           << "已经是最新版 v1.0.0" << true << true;
    QTest::newRow("unreadable") << QByteArray("<html>502</html>") << "检查更新失败" << true << true;
}

void UpdateCheckTest::aPackagedCopy()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, toast);
    QFETCH(bool, updaterInstalled);
    QFETCH(bool, updaterStarts);
    IsolatedApp app;
    writeFile(app.resource("installed-by-package"), "");
    FakeHttpService service;
    app.env.set("BR_WEB_BASE", service.base().toUtf8());
    service.on("/quorrel/api/update.php", Reply{200, body});
    HelperModel model;
    settle(model);
    QList<SoftwareUpdater> started;
    model.update().setHost({UpdateInstaller::runningApp(), [] {},
                            [&] {
                                return SoftwareUpdaters::installed([&](const QString &path) {
                                    return updaterInstalled && path == "/usr/bin/gnome-software";
                                });
                            },
                            [&](const SoftwareUpdater &updater) {
                                started << updater;
                                return updaterStarts;
                            }});
    service.requests.clear();

    await(model.update().check(true));
    QCOMPARE(model.state().toast.value_or(""), toast);
    if (!toast.isEmpty()) {
        QVERIFY(!model.state().update);
        return;
    }
    QCOMPARE(model.state().update->version, QString("1.0.1"));
    QCOMPARE(model.state().softwareUpdaterFound, updaterInstalled);

    await(model.update().perform()); // asked anyway: nothing is fetched or replaced
    QCOMPARE(service.requests.size(), 1);
    QVERIFY(model.state().errorText.value_or("").contains("sudo apt update && sudo apt upgrade"));
    model.set(&ModelState::errorText, std::nullopt);

    model.update().openSoftwareUpdater();
    if (updaterInstalled) {
        QCOMPARE(started.size(), 1);
        QCOMPARE(started[0].program, QString("/usr/bin/gnome-software"));
        QCOMPARE(started[0].arguments, QStringList{"--mode=updates"});
    } else {
        QVERIFY(started.isEmpty());
    }
    if (updaterInstalled && updaterStarts) {
        QVERIFY(!model.state().update && !model.state().errorText); // the sheet gives way to the updater
    } else {
        QCOMPARE(model.state().errorText.value_or(""), "没能打开「软件更新」。" + packageManagerCommandHint);
        QVERIFY(!model.state().softwareUpdaterFound);
    }
}

QTEST_GUILESS_MAIN(UpdateCheckTest)
#include "tst_update_check.moc"
