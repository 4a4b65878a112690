// Installing and setting up Brevant on the simulated TV, through the real adb client.
#include <QTest>

#include "support/AdbHarness.h"
#include "support/LogText.h"

using namespace TestSupport;
using namespace TvSim;

namespace {
}

class StudyAppInstallTest : public QObject {
    Q_OBJECT
private slots:
    void installAllSetsTheTvUp_data();
    void installAllSetsTheTvUp();
    void missingApk();
    void signatureConflictOffersToRemoveTheOldCopy_data();
    void signatureConflictOffersToRemoveTheOldCopy();
    void aKnownRefusalIsExplainedNotQuoted();
    void failedInstallRunsNoSetup();
    void setupOnATvThatRejectsTheHomeActivity();
    void uninstallThenVersionIsNotInstalled();
    void launchBringsTheQuizScreenForward();
    void updatedSystemAppShowsItsUpdate();
    void launcherThatIgnoresTheHomeActivity();
    void everyOperationNeedsATv();
    void aSecondInstallWhileOneRunsIsTheSameOrder();
};

void StudyAppInstallTest::installAllSetsTheTvUp_data()
{
    QTest::addColumn<bool>("android10");
    QTest::newRow("Android 9 install path") << false;
    QTest::newRow("Android 10+ install path") << true;
}

void StudyAppInstallTest::installAllSetsTheTvUp()
{
    QFETCH(bool, android10);
    SimulatedTv::Options options;
    options.android10Install = android10;
    TvWorld w(options);
    HelperModel model;
    w.connect(model);

    await(model.tv().run(TvAction::installAndSetUpStudy));

    const TvState &tv = w.tv.state();
    QCOMPARE(tv.packages.value("com.tv.brevant").versionName, QString("6.2"));
    QCOMPARE(model.state().installedVersion.shown(), QString("6.2"));
    QCOMPARE(tv.homeActivity, QString("com.tv.brevant/com.tv.brevant.MainActivity"));
    QCOMPARE(tv.system.value("screen_off_timeout"), QString("2147483647"));
    QCOMPARE(tv.secure.value("screensaver_enabled"), QString("0"));
    QCOMPARE(tv.global.value("stay_on_while_plugged_in"), QString("7"));
    QVERIFY(tv.stayOn);
    QCOMPARE(tv.foreground, QString("com.tv.brevant/com.tv.brevant.MainActivity"));
    QCOMPARE(model.state().toast, std::optional<QString>("设置完成"));
    QVERIFY(!model.state().errorText);
    QVERIFY(!model.state().installing && model.state().busyMessage.isEmpty());

    const QStringList log = logLines(model);
    QCOMPARE(log.first(), "cmd:adb -s " + w.tv.serial() + " install -r -d " + w.app.resource("Brevant.apk"));
    QVERIFY(log.contains("ok:安装成功"));
    QCOMPARE(log.last(), QString("ok:已设为电视桌面 + 关闭屏保 + 保持常亮"));
}

void StudyAppInstallTest::missingApk()
{
    TvWorld w;
    QFile::remove(w.app.resource("Brevant.apk"));
    HelperModel model;
    w.connect(model);
    await(model.tv().run(TvAction::installAndSetUpStudy));
    QCOMPARE(model.state().errorText, std::optional<QString>("安装包丢失（App 内 Brevant.apk 不存在）"));
    QVERIFY(w.tv.state().commandLog.isEmpty());
}

void StudyAppInstallTest::signatureConflictOffersToRemoveTheOldCopy_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("remove the old copy, then install") << 0;
    QTest::newRow("keep the old copy") << 1;
}

void StudyAppInstallTest::signatureConflictOffersToRemoveTheOldCopy()
{
    QFETCH(int, answer);
    TvWorld w;
    w.tv.install(SimulatedTv::brevant("6.0", 60, "someone-else"));
    HelperModel model;
    w.connect(model);
    QList<Question> asked;
    model.board().setAsker([&asked, answer](Question q) -> QCoro::Task<int> {
        asked.append(q);
        co_return answer;
    });

    const Outcome installed = await(model.tv().run(TvAction::installStudy));

    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.first().text.contains("别的签名的旧版本"));
    QCOMPARE(asked.first().choices, QStringList({"卸载旧版再装", "取消"}));
    const Package onTv = w.tv.state().packages.value("com.tv.brevant");
    QVERIFY(!model.state().errorText && !model.state().installing);
    if (answer == 1) {
        QVERIFY(installed.cancelled);
        QCOMPARE(onTv.signer, QString("someone-else"));
        QVERIFY(w.tv.state().commandLog.filter("uninstall").isEmpty());
        return;
    }
    QVERIFY(installed.ok);
    QCOMPARE(onTv.signer, SimulatedTv::brevant().signer);
    QCOMPARE(model.state().installedVersion.shown(), QString("6.2"));
    QCOMPARE(model.state().toast, std::optional<QString>("安装成功"));
}

void StudyAppInstallTest::aKnownRefusalIsExplainedNotQuoted()
{
    TvWorld w;
    const QString detail = QString("磁").repeated(400) + QString("x").repeated(400);
    w.tv.state().faults.installOutcome = "Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE: " + detail + "]";
    HelperModel model;
    w.connect(model);
    await(model.tv().run(TvAction::installStudy));
    // A refusal the app knows is explained, not quoted; the TV's own words are in the run log.
    QCOMPARE(model.state().errorText, std::optional<QString>("安装失败：\n电视的存储空间不够了。删掉一些不用的应用或文件后再装。"));
    QVERIFY(!model.state().installing);
}

void StudyAppInstallTest::failedInstallRunsNoSetup()
{
    TvWorld w;
    w.tv.state().faults.installOutcome = "Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]";
    HelperModel model;
    w.connect(model);
    await(model.tv().run(TvAction::installAndSetUpStudy));
    QVERIFY(model.state().errorText->startsWith("安装失败：\n"));
    QVERIFY(w.tv.state().commandLog.filter("settings").isEmpty());
    QVERIFY(w.tv.state().commandLog.filter("set-home-activity").isEmpty());
    QVERIFY(!model.state().toast);
}

void StudyAppInstallTest::setupOnATvThatRejectsTheHomeActivity()
{
    // An old TV: no set-home-activity, no home role.
    SimulatedTv::Options options;
    options.sdk = 23;
    TvWorld w(options);
    w.tv.install(SimulatedTv::brevant());
    w.tv.state().faults.rejectSetHomeActivity = true;
    HelperModel model;
    w.connect(model);
    await(model.tv().run(TvAction::setUpStudy));

    // Both ways to the home screen were asked; the other settings still went on.
    QCOMPARE(w.tv.state().commandLog.filter("set-home-activity").size(), 1);
    QCOMPARE(w.tv.state().commandLog.filter("add-role-holder").size(), 1);
    QCOMPARE(w.tv.state().system.value("screen_off_timeout"), QString("2147483647"));
    QVERIFY(w.tv.state().stayOn);
    QVERIFY(logLines(model).contains("warn:Unknown command: set-home-activity"));
    QVERIFY(!model.state().toast);
    QCOMPARE(model.state().errorText, std::optional<QString>("这台电视只让它自己的桌面当主屏幕，Brevant 当不了桌面。\n"
                                                             "孩子按主页键会回到电视自己的桌面；从 Brevant 里打开的节目照样要先做题。"));
    QCOMPARE(model.state().homeTaken, std::optional(false));
}

void StudyAppInstallTest::uninstallThenVersionIsNotInstalled()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    HelperModel model;
    w.connect(model);
    QCOMPARE(model.state().installedVersion.shown(), QString("6.2"));
    await(model.tv().run(TvAction::uninstallStudy));
    QCOMPARE(model.state().installedVersion.shown(), QString("未安装"));
    QVERIFY(!w.tv.state().packages.contains("com.tv.brevant"));
    QCOMPARE(logLines(model), QStringList({"cmd:adb -s " + w.tv.serial() + " uninstall com.tv.brevant",
                                          "info:Success", "ok:Success"}));
    QVERIFY(model.state().busyMessage.isEmpty());
}

void StudyAppInstallTest::launchBringsTheQuizScreenForward()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    HelperModel model;
    w.connect(model);
    await(model.tv().run(TvAction::launchStudy));
    QCOMPARE(w.tv.state().foreground, QString("com.tv.brevant/com.tv.brevant.MainActivity"));
    QVERIFY(model.state().logs.isEmpty());
    QCOMPARE(model.state().toast, std::optional<QString>("已在电视上打开 Brevant"));
}

void StudyAppInstallTest::updatedSystemAppShowsItsUpdate()
{
    // dumpsys lists the update first, then the copy the TV shipped with.
    TvWorld w;
    Package brevant = SimulatedTv::brevant("6.2", 62);
    brevant.factoryVersionName = "5.0";
    w.tv.install(brevant);
    HelperModel model;
    w.connect(model);
    QCOMPARE(model.state().installedVersion.shown(), QString("6.2"));
}

void StudyAppInstallTest::launcherThatIgnoresTheHomeActivity()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    w.tv.state().faults.launcherKeepsHome = true;
    HelperModel model;
    w.connect(model);
    QVERIFY(!await(model.tv().run(TvAction::setUpStudy)).ok);
    QCOMPARE(model.state().homeTaken, std::optional(false));
    QVERIFY(!model.state().toast);
    QVERIFY(model.state().errorText->startsWith("电视没有让 Brevant 当桌面：现在按主页键打开的还是 "
                                                "com.google.android.tvlauncher/.MainActivity"));
    QVERIFY(logLines(model).contains("warn:电视的桌面还是 com.google.android.tvlauncher/.MainActivity，Brevant 没有接管桌面"));

    w.tv.state().faults.launcherKeepsHome = false; // a TV where it works
    QVERIFY(await(model.tv().run(TvAction::setUpStudy)).ok);
    QCOMPARE(model.state().homeTaken, std::optional(true));
    QCOMPARE(model.state().toast, std::optional<QString>("设置完成"));
}

void StudyAppInstallTest::everyOperationNeedsATv()
{
    TvWorld w;
    HelperModel model;
    forgetTheTv(w, model);
    expectEachAsksForATv(model, {TvAction::installStudy, TvAction::installAndSetUpStudy, TvAction::setUpStudy,
                                 TvAction::uninstallStudy, TvAction::launchStudy});
    QVERIFY(w.tv.state().serviceLog.isEmpty());
    QVERIFY(model.state().logs.isEmpty());
}

// 一键安装 pressed again (or a link for it) while the first runs: one
// install and one setup on the TV, and both callers hear how it went.
void StudyAppInstallTest::aSecondInstallWhileOneRunsIsTheSameOrder()
{
    TvWorld w;
    HelperModel model;
    w.connect(model);
    w.tv.state().faults.stallPattern = "dumpsys package com.tv.brevant";
    w.tv.state().faults.stallSeconds = 0.5;
    QCoro::Task<Outcome> first = model.tv().run(TvAction::installAndSetUpStudy);
    QTRY_VERIFY(model.state().installing);
    QCoro::Task<Outcome> second = model.tv().run(TvAction::installAndSetUpStudy);
    QVERIFY(await(std::move(second)).ok);
    QVERIFY(await(std::move(first)).ok);
    QCOMPARE(w.tv.state().serviceLog.filter("install").size(), 1);
    QCOMPARE(w.tv.state().commandLog.filter("set-home-activity").size(), 1);
}

QTEST_GUILESS_MAIN(StudyAppInstallTest)
#include "tst_study_app_install.moc"
