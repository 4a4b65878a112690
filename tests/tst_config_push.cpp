// Pushing the quiz configuration to Brevant on the simulated TV.
#include <QTest>

#include "support/AdbHarness.h"
#include "support/LogText.h"

using namespace TestSupport;
using namespace TvSim;

namespace {
StudyConfig sampleConfig()
{
    StudyConfig c;
    c.title = "乘法口诀";
    c.target = 10;
    c.questions = {QuizItem{QUuid::createUuid(), "3×4=?", {"7", "12", "34", "1"}, 1, ""}};
    return c;
}
}

class ConfigPushTest : public QObject {
    Q_OBJECT
private slots:
    void pushDeliversTheExactDocument();
    void refusals();
    void pushDeliversWhatWasGeneratedWhenItStarted();
    void pushWithoutBrevantFails();
    void pushToAnUnreachableTvFails();
    void clearSendsTheResetDocumentAndSaysWhenItCannot();
};

void ConfigPushTest::pushDeliversTheExactDocument()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    HelperModel model;
    w.connect(model);
    model.set(&ModelState::generated, sampleConfig());

    await(model.tv().run(TvAction::questionsPush));

    QCOMPARE(w.tv.state().receivedConfig, std::optional(sampleConfig().jsonString()));
    QCOMPARE(w.tv.state().foreground, QString("com.tv.brevant/com.tv.brevant.MainActivity"));
    QCOMPARE(model.state().toast, std::optional<QString>("已推送到电视，回电视就能看到新题目"));
    QVERIFY(!model.state().errorText && !model.state().pushing);
    QCOMPARE(logLines(model), QStringList({"ok:配置已推送到电视"}));
    QVERIFY(model.state().generated); // kept for another push
    const QString broadcast = w.tv.state().commandLog.filter("am broadcast").value(0);
    QVERIFY(broadcast.startsWith("am broadcast -n com.tv.brevant/.ConfigReceiver -a com.tv.brevant.PUSH_CONFIG -f 32 "
                                 "--es config_b64 "));
}

void ConfigPushTest::pushDeliversWhatWasGeneratedWhenItStarted()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    HelperModel model;
    w.connect(model);
    model.set(&ModelState::generated, sampleConfig());
    w.tv.state().faults.stallPattern = "dumpsys package";
    w.tv.state().faults.stallSeconds = 0.5;

    auto push = model.tv().run(TvAction::questionsPush);
    // A new generation starts while the push waits on the TV: it clears the
    // configuration the push was started with.
    QTRY_VERIFY(!w.tv.state().commandLog.filter("dumpsys package").isEmpty());
    model.set(&ModelState::generated, std::nullopt);
    await(std::move(push));

    QCOMPARE(w.tv.state().receivedConfig, std::optional(sampleConfig().jsonString()));
    QVERIFY(!model.state().errorText && !model.state().pushing);
}

void ConfigPushTest::refusals()
{
    TvWorld w;
    HelperModel model;
    settle(model);
    // No configuration and no TV: the configuration is named first.
    await(model.tv().run(TvAction::questionsPush));
    QCOMPARE(model.state().errorText, std::optional<QString>("先生成配置"));
    model.set(&ModelState::errorText, std::nullopt); // read and closed

    model.set(&ModelState::generated, sampleConfig());
    await(model.tv().run(TvAction::questionsPush));
    QCOMPARE(model.state().errorText, std::optional<QString>("先连接电视"));
    model.set(&ModelState::errorText, std::nullopt);
    await(model.tv().run(TvAction::questionsReset));
    QCOMPARE(model.state().errorText, std::optional<QString>("先连接电视"));
    QVERIFY(w.tv.state().serviceLog.isEmpty());
    QVERIFY(!model.state().toast);
}

void ConfigPushTest::pushWithoutBrevantFails()
{
    TvWorld w;
    HelperModel model;
    w.connect(model);
    model.set(&ModelState::generated, sampleConfig());
    await(model.tv().run(TvAction::questionsPush));
    QCOMPARE(model.state().errorText,
             std::optional<QString>("推送失败：\n电视上没有装 Brevant，先点「一键安装」装好再推送。"));
    QVERIFY(w.tv.state().commandLog.filter("am broadcast").isEmpty());
    QVERIFY(!model.state().toast && !model.state().pushing);
}

void ConfigPushTest::pushToAnUnreachableTvFails()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    HelperModel model;
    w.connect(model);
    model.set(&ModelState::generated, sampleConfig());
    w.tv.setOnline(false);
    QTRY_VERIFY_WITH_TIMEOUT(w.adb.run({"devices"}).out.contains("\toffline"), 5000);

    await(model.tv().run(TvAction::questionsPush));
    QVERIFY2(model.state().errorText && model.state().errorText->startsWith("推送失败：\n电视和电脑的连接断了"),
             qPrintable(model.state().errorText.value_or("none")));
    QVERIFY(!model.state().toast && !model.state().pushing);
}

void ConfigPushTest::clearSendsTheResetDocumentAndSaysWhenItCannot()
{
    TvWorld w;
    w.tv.install(SimulatedTv::brevant());
    HelperModel model;
    w.connect(model);
    await(model.tv().run(TvAction::questionsReset));
    QCOMPARE(w.tv.state().receivedConfig, std::optional<QString>(kResetConfigDocument));
    QCOMPARE(model.state().toast, std::optional<QString>("已恢复默认出题"));
    QCOMPARE(logLines(model), QStringList({"info:已恢复本机出题（100 以内加减法）"}));

    model.set(&ModelState::toast, std::nullopt);
    w.tv.setOnline(false);
    QVERIFY(!await(model.tv().run(TvAction::questionsReset)).ok);
    QVERIFY(!model.state().toast);
    QVERIFY2(model.state().errorText && model.state().errorText->startsWith("恢复默认出题失败：电视")
                 && !model.state().errorText->contains("error:"),
             qPrintable(model.state().errorText.value_or("")));
}

QTEST_GUILESS_MAIN(ConfigPushTest)
#include "tst_config_push.moc"
