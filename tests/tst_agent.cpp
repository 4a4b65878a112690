// Agent actions on the simulated TV, and the conversation with a local agent service.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "agent/AgentService.h"
#include "quiz/AiClient.h"
#include "support/AdbHarness.h"
#include "support/FakeHttpService.h"
#include "support/LogText.h"

using namespace TestSupport;
using namespace TvSim;
using Reply = FakeHttpService::Reply;

namespace {

const QString kAgentPath = "/quorrel/api/agent.php";

QByteArray json(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

QByteArray chatReply(const QString &content)
{
    return json({{"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", content}}}}}}});
}

// A TV world plus one local service that plays both the agent and the AI.
struct AgentWorld : TvWorld {
    FakeHttpService service;
    ScopedKnob<int> agentDeadline{AgentService::timeoutMs(), 60000};
    AgentWorld()
    {
        app.env.set("BR_WEB_BASE", service.base().toUtf8());
        app.env.set("BR_AI_BASE", (service.base() + "/v1").toUtf8());
    }
    // Connected and settled; the service has seen nothing yet.
    void connect(HelperModel &model)
    {
        TvWorld::connect(model);
        service.requests.clear();
    }
    QStringList chat(const HelperModel &model) const
    {
        QStringList lines;
        for (const AgentMsg &m : model.state().agentMessages)
            lines << m.role + ":" + m.text;
        return lines;
    }
};

}

class AgentTest : public QObject {
    Q_OBJECT
private slots:
    void installApp();
    void installClockOnlyAfterASuccessfulInstall();
    void aClockInstalledButNotShownSaysSo();
    void uninstallTheClockKeepsBrevant();
    void adblockArgumentsAreReadByType();
    void screensaverKinds();
    void hideClockTakesItOffEverywhere();
    void setQuestionsGeneratesAndPushes();
    void setQuestionsWithoutAKeyPushesNothing();
    void status();
    void unknownActionCallsNothing();
    void aStoppedActionSaysWhatTheTvHas();
    void requestCarriesTheLastEightMessages();
    void replies_data();
    void replies();
    void serviceDown();
    void blankAndBusySentences();
    void startupMessageEndToEnd();
    void theParentsAiPlansWhenNoMakersServiceAnswers();
    void aServiceWithoutJsonModeIsAskedAgain();
    void theParentsAiAnswersAreChecked_data();
    void whatTheAiTakesAwayWaitsForTheParent_data();
    void whatTheAiTakesAwayWaitsForTheParent();
    void theParentsAiAnswersAreChecked();
    void theParentsAiHasADeadlineAndCanBeCancelled();
};

void AgentTest::installApp()
{
    AgentWorld w;
    HelperModel model;
    w.connect(model);
    QCOMPARE(await(model.agent().perform("install_app", {})), QString("✅ Brevant已装到电视"));
    QCOMPARE(w.tv.state().homeActivity, QString("com.tv.brevant/com.tv.brevant.MainActivity"));

    w.tv.state().faults.installOutcome = "Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]";
    QCOMPARE(await(model.agent().perform("install_app", {{"app", "study"}})),
             QString("Brevant没有装完，电视可能没连上，检查连接后再试一次"));
}

void AgentTest::installClockOnlyAfterASuccessfulInstall()
{
    AgentWorld w;
    HelperModel model;
    w.connect(model);
    w.tv.state().faults.installOutcome = "Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]";
    QCOMPARE(await(model.agent().perform("install_app", {{"app", "clock"}})), QString("翻页时钟没装成"));
    QVERIFY(w.tv.state().commandLog.filter("startservice").isEmpty());

    w.tv.state().faults.installOutcome.reset();
    model.set(&ModelState::errorText, std::nullopt);
    QCOMPARE(await(model.agent().perform("install_app", {{"app", "clock"}})), QString("✅ 翻页时钟已装到电视"));
    QVERIFY(w.tv.state().runningServices.contains("com.ticara.screensaver/com.ticara.screensaver.OverlayClockService"));
}

// Installed, and then not shown: the line says both, not that it was not installed.
void AgentTest::aClockInstalledButNotShownSaysSo()
{
    AgentWorld w;
    TvSim::Package withoutOverlay = SimulatedTv::ticaraClock();
    withoutOverlay.components.removeIf([](const QString &c) { return c.endsWith("OverlayClockService"); });
    writeFile(w.app.resource("TicaraClock.apk"), ApkFile::make(withoutOverlay));
    HelperModel model;
    w.connect(model);
    const QString line = await(model.agent().perform("install_app", {{"app", "clock"}}));
    QVERIFY2(line.startsWith("❌ 翻页时钟已装好，但没能显示在电视上："), qPrintable(line));
    QVERIFY(w.tv.state().packages.contains("com.ticara.screensaver"));
}

void AgentTest::uninstallTheClockKeepsBrevant()
{
    AgentWorld w;
    w.tv.install(SimulatedTv::brevant());
    w.tv.install(SimulatedTv::ticaraClock());
    HelperModel model;
    w.connect(model);
    QCOMPARE(model.state().ticaraVersion.shown(), QString("1.4"));
    QCOMPARE(await(model.agent().perform("uninstall_app", {{"app", "clock"}})), QString("已卸载翻页时钟"));
    QVERIFY(!w.tv.state().packages.contains("com.ticara.screensaver"));
    QVERIFY(w.tv.state().packages.contains("com.tv.brevant"));
    QCOMPARE(model.state().ticaraVersion.shown(), QString("未安装"));
    QCOMPARE(logLines(model).first(), "cmd:adb -s " + w.tv.serial() + " uninstall com.ticara.screensaver");

    QCOMPARE(await(model.agent().perform("uninstall_app", {})), QString("已卸载"));
    QVERIFY(!w.tv.state().packages.contains("com.tv.brevant"));
}

void AgentTest::adblockArgumentsAreReadByType()
{
    AgentWorld w;
    HelperModel model;
    w.connect(model);
    // A word where a true or false belongs is no order either way: nothing changes.
    const QString before = w.tv.state().global.value("private_dns_mode");
    QCOMPARE(await(model.agent().perform("set_adblock", {{"enabled", "false"}})),
             QString("❌ AI 给「打开或关闭电视的去广告」的参数「enabled」不对，电视上什么都没动。"));
    QCOMPARE(w.tv.state().global.value("private_dns_mode"), before);
    QCOMPARE(await(model.agent().perform("set_adblock", {{"enabled", true}})), QString("✅ 广告拦截已开启"));
    QCOMPARE(w.tv.state().global.value("private_dns_mode"), QString("hostname"));
    QCOMPARE(await(model.agent().perform("set_adblock", {{"enabled", false}})), QString("已关闭广告拦截"));
    QCOMPARE(w.tv.state().global.value("private_dns_mode"), QString("off"));
}

void AgentTest::screensaverKinds()
{
    AgentWorld w;
    w.tv.install(SimulatedTv::brevant());
    HelperModel model;
    w.connect(model);
    const QString quiz = "com.tv.brevant/.StudyDream";
    for (const QJsonObject &args : {QJsonObject{{"kind", "quiz"}}, QJsonObject{}}) {
        w.tv.state().secure.remove("screensaver_components");
        QCOMPARE(await(model.agent().perform("set_screensaver", args)), QString("✅ 已开启做题屏保"));
        QCOMPARE(w.tv.state().secure.value("screensaver_components"), quiz);
    }
    // A kind the action does not take is never read as one it does.
    for (const QJsonObject &args : {QJsonObject{{"kind", "on"}}, QJsonObject{{"kind", 3}}}) {
        w.tv.state().secure.remove("screensaver_components");
        QVERIFY(await(model.agent().perform("set_screensaver", args)).endsWith("的参数「kind」不对，电视上什么都没动。"));
        QVERIFY(!w.tv.state().secure.contains("screensaver_components"));
    }
    // A TV without the clock gets the clock first, then the screensaver that names it.
    QCOMPARE(await(model.agent().perform("set_screensaver", {{"kind", "clock"}})), QString("✅ 已设为翻页时钟屏保"));
    QVERIFY(w.tv.state().packages.contains("com.ticara.screensaver"));
    QCOMPARE(w.tv.state().secure.value("screensaver_components"), QString("com.ticara.screensaver/.FlipClockDream"));
    QCOMPARE(await(model.agent().perform("set_screensaver", {{"kind", "off"}})), QString("已关闭屏保"));
    QCOMPARE(w.tv.state().secure.value("screensaver_enabled"), QString("0"));
}

// "把时钟关了": off the screen, and off as the screensaver when it is the one.
void AgentTest::hideClockTakesItOffEverywhere()
{
    AgentWorld w;
    w.tv.install(SimulatedTv::brevant());
    w.tv.install(SimulatedTv::ticaraClock());
    HelperModel model;
    w.connect(model);
    QCOMPARE(await(model.agent().perform("set_screensaver", {{"kind", "clock"}})), QString("✅ 已设为翻页时钟屏保"));
    QVERIFY(await(model.tv().run(TvAction::clockShow)).ok);

    QCOMPARE(await(model.agent().perform("hide_clock", {})), QString("已关掉翻页时钟"));
    QVERIFY(w.tv.state().runningServices.isEmpty());
    QCOMPARE(w.tv.state().secure.value("screensaver_enabled"), QString("0"));
    QVERIFY(!model.state().clockOverlayRunning && !model.state().screensaverOn);

    // With the quiz as the screensaver, only the clock on the screen goes.
    QCOMPARE(await(model.agent().perform("set_screensaver", {{"kind", "quiz"}})), QString("✅ 已开启做题屏保"));
    QCOMPARE(await(model.agent().perform("hide_clock", {})), QString("已关掉翻页时钟"));
    QCOMPARE(w.tv.state().secure.value("screensaver_enabled"), QString("1"));
}

void AgentTest::setQuestionsGeneratesAndPushes()
{
    AgentWorld w;
    w.tv.install(SimulatedTv::brevant());
    w.service.on("/v1/chat/completions",
                 Reply{200, chatReply(R"({"target":12,"questions":[{"q":"apple","options":["苹果","梨","桃","枣"],"answer":0}]})")});
    HelperModel model;
    w.connect(model);
    model.set(&ModelState::apiKey, QString("sk-test"));

    const QString result =
        await(model.agent().perform("set_questions", {{"preset", "english"}, {"target", 12}, {"minutes", 30}}));
    QCOMPARE(model.state().requestText, QString("改成三年级英语单词：看中文选英文，每次 12 题，看 30 分钟"));
    QCOMPARE(result, QString("✅ 新题目已经推到电视"));
    QCOMPARE(w.tv.state().receivedConfig, std::optional(model.state().generated->jsonString()));
    const QJsonObject sent = QJsonDocument::fromJson(w.service.requests.first().body).object();
    QCOMPARE(sent.value("messages").toArray()[1].toObject().value("content").toString(), model.state().requestText);

    // A kind the action does not take writes nothing (and spends no credit).
    const QString asked = model.state().requestText;
    const qsizetype requests = w.service.requests.size();
    QVERIFY(await(model.agent().perform("set_questions", {{"preset", "nope"}, {"target", 10}})).startsWith("❌ "));
    QCOMPARE(model.state().requestText, asked);
    QCOMPARE(w.service.requests.size(), requests);

    // Only the count: the questions already pushed stay, with the new count.
    const qint64 minutes = model.state().generated->minutes;
    QCOMPARE(await(model.agent().perform("set_questions", {{"target", 25}})),
             "✅ 已改成每次 25 题、做对后看 " + QString::number(minutes) + " 分钟，推到电视了");
    QCOMPARE(w.service.requests.size(), requests);
    const QJsonObject pushed = QJsonDocument::fromJson(w.tv.state().receivedConfig->toUtf8()).object();
    QCOMPARE(pushed.value("target").toInt(), 25);
    QCOMPARE(pushed.value("questions").toArray().size(), 1);
}

void AgentTest::setQuestionsWithoutAKeyPushesNothing()
{
    AgentWorld w;
    w.tv.install(SimulatedTv::brevant());
    HelperModel model;
    w.connect(model);
    model.set(&ModelState::generated, StudyConfig()); // an older configuration is still held
    // No key is said as no key; the top-up sheet is for a used-up credit only.
    QCOMPARE(await(model.agent().perform("set_questions", {})),
             QString("❌ 题目没生成出来：还没填 AI Key：在「Brevant」页或左下角「充值 / 换 Key」里填上你的 AI Key，再出题。"));
    QVERIFY(!model.state().showRecharge);
    QVERIFY(w.tv.state().commandLog.filter("am broadcast").isEmpty());
    QVERIFY(w.service.requests.isEmpty());

    // A service that does not answer in time is not a spent credit.
    w.service.on("/v1/chat/completions", Reply{200, chatReply("{}"), 2000});
    model.set(&ModelState::apiKey, QString("sk-test"));
    model.set(&ModelState::showRecharge, false);
    ScopedKnob shortChat(AI::limits().chatMs, 300);
    QCOMPARE(await(model.agent().perform("set_questions", {})), QString("❌ 题目没生成出来：请求超时"));
    shortChat.restore();
    QVERIFY(!model.state().showRecharge);
    QVERIFY(w.tv.state().commandLog.filter("am broadcast").isEmpty());
}

void AgentTest::status()
{
    AgentWorld w;
    w.tv.install(SimulatedTv::brevant());
    HelperModel model;
    QCOMPARE(await(model.agent().perform("get_status", {})), QString("电视状态：没连上电视"));
    w.connect(model);
    QCOMPARE(await(model.agent().perform("get_status", {})), QString("电视状态：已连接 Mi TV 4A；Android 11；已装：Brevant"));
    model.set(&ModelState::deviceName, QString());
    model.set(&ModelState::musicTracks, QStringList{"a.mp3"});
    model.set(&ModelState::ticaraVersion, onTv("1.4"));
    QCOMPARE(await(model.agent().perform("get_status", {})),
             QString("电视状态：已连接 ；Android 11；已装：Brevant、翻页时钟；电视上有 1 首歌"));
    QVERIFY(w.tv.state().commandLog.isEmpty()); // nothing asked of the TV
}

void AgentTest::unknownActionCallsNothing()
{
    AgentWorld w;
    HelperModel model;
    w.connect(model);
    w.tv.state().serviceLog.clear();
    // Names are exact; one the app does not know is said, and nothing runs.
    QCOMPARE(await(model.agent().perform("Get_Status", {})), QString("❌ AI 想做的「Get_Status」不是我能做的事，电视上什么都没动。"));
    QCOMPARE(await(model.agent().perform("reboot_tv", {})), QString("❌ AI 想做的「reboot_tv」不是我能做的事，电视上什么都没动。"));
    QVERIFY(w.tv.state().serviceLog.isEmpty());
    QVERIFY(model.state().logs.isEmpty());
}

// 取消 while the agent's order runs: its line says what the TV has now, and
// never that it failed beside a TV that has it.
void AgentTest::aStoppedActionSaysWhatTheTvHas()
{
    AgentWorld w;
    HelperModel model;
    w.connect(model);
    w.tv.state().faults.stallPattern = "put global private_dns_specifier";
    w.tv.state().faults.stallSeconds = 30;
    QCoro::Task<QString> line = model.agent().perform("set_adblock", {{"enabled", true}});
    QTRY_VERIFY_WITH_TIMEOUT(!w.tv.state().commandLog.filter("put global private_dns_specifier").isEmpty(), 20000);
    w.tv.state().faults.stallPattern.clear();
    model.tv().cancel();
    const QString said = await(std::move(line));
    QVERIFY2(said.startsWith("已取消。") && !said.contains("没开成"), qPrintable(said));
}

void AgentTest::requestCarriesTheLastEightMessages()
{
    AgentWorld w;
    w.service.on(kAgentPath, Reply{200, json({{"ok", true}})});
    HelperModel model;
    w.connect(model);
    QList<AgentMsg> history;
    for (int i = 1; i <= 11; ++i)
        history.append(AgentMsg{QUuid::createUuid(), i % 3 == 0 ? "result" : (i % 3 == 1 ? "user" : "assistant"),
                                QString::number(i)});
    model.set(&ModelState::agentMessages, history);
    model.set(&ModelState::agentInput, QString("  第十二句  "));

    await(model.agent().send());

    QCOMPARE(model.state().agentInput, QString());
    QCOMPARE(model.state().agentMessages.size(), 12); // ok true, no reply, no action: nothing added
    const auto &request = w.service.requests.first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QJsonArray messages = body.value("messages").toArray();
    QCOMPARE(messages.size(), 8);
    QCOMPARE(messages[0].toObject(), (QJsonObject{{"role", "assistant"}, {"content", "5"}}));
    QCOMPARE(messages[1].toObject(), (QJsonObject{{"role", "assistant"}, {"content", "6"}})); // a result
    QCOMPARE(messages[2].toObject(), (QJsonObject{{"role", "user"}, {"content", "7"}}));
    QCOMPARE(messages[7].toObject(), (QJsonObject{{"role", "user"}, {"content", "第十二句"}}));
    QCOMPARE(body.value("device").toObject(),
             (QJsonObject{{"connected", true}, {"model", "Mi TV 4A"}, {"android", 30}, {"installed", QJsonArray{}}}));
}

void AgentTest::replies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("added"); // chat lines after the user's
    const QString planned = "assistant:（离线理解）我查一下。";
    const QString status = "result:电视状态：已连接 Mi TV 4A；Android 11；还没装 Brevant 和翻页时钟";
    QTest::newRow("ok with a reply and an action")
        << json({{"ok", true}, {"reply", "好的"}, {"action", QJsonObject{{"name", "get_status"}}}})
        << QStringList{"assistant:好的", status};
    QTest::newRow("args not an object") << json({{"ok", true}, {"action", QJsonObject{{"name", "get_status"}, {"args", 5}}}})
                                        << QStringList{status};
    QTest::newRow("action without a name") << json({{"ok", true}, {"reply", "嗯"}, {"action", QJsonObject{{"x", 1}}}})
                                           << QStringList{"assistant:嗯"};
    QTest::newRow("unknown action") << json({{"ok", true}, {"action", QJsonObject{{"name", "dance"}}}})
                                    << QStringList{"result:❌ AI 想做的「dance」不是我能做的事，电视上什么都没动。"};
    // The service's action passes the same check as the parent's AI's: an app
    // the action does not take installs nothing (it used to install Brevant).
    QTest::newRow("unknown app to install")
        << json({{"ok", true}, {"reply", "好"}, {"action", QJsonObject{{"name", "install_app"}, {"args", QJsonObject{{"app", "piano"}}}}}})
        << QStringList{"assistant:好", "result:❌ AI 给「装应用到电视（study=Brevant 做题锁，clock=翻页时钟，music=电视音乐）」的参数「app」不对，电视上什么都没动。"};
    QTest::newRow("count out of range")
        << json({{"ok", true}, {"action", QJsonObject{{"name", "set_questions"}, {"args", QJsonObject{{"target", 0}}}}}})
        << QStringList{"result:❌ AI 给「让 AI 出一套新题目并推到电视（要花 AI 额度）」的参数「target」不对，电视上什么都没动。"};
    QTest::newRow("ok false with a reply") << json({{"ok", false}, {"reply", "服务忙"}}) << QStringList{planned, status};
    QTest::newRow("ok as text") << json({{"ok", "true"}, {"reply", "x"}}) << QStringList{planned, status};
    QTest::newRow("not JSON") << QByteArray("<html>502</html>") << QStringList{planned, status};
}

void AgentTest::replies()
{
    QFETCH(QByteArray, body);
    AgentWorld w;
    w.service.on(kAgentPath, Reply{200, body});
    HelperModel model;
    w.connect(model);
    QList<QString> hints;
    QObject::connect(&model.board(), &StateBoard::changed, [&](Field f) {
        if (f == Field::agentActionHint)
            hints.append(model.state().agentActionHint);
    });
    await(model.agent().send(QString("电视现在什么情况")));
    QStringList expected{"user:电视现在什么情况"};
    QFETCH(QStringList, added);
    QCOMPARE(w.chat(model), expected + added);
    QVERIFY(!model.state().agentBusy);
    QVERIFY(model.state().agentActionHint.isEmpty());
    if (added.contains("result:电视状态：已连接 Mi TV 4A；Android 11；还没装 Brevant 和翻页时钟"))
        QCOMPARE(hints, QList<QString>({"看电视的状态", ""}));
}

// Neither the maker's service nor an AI key: the planner here helps, and says
// it understood offline.
void AgentTest::serviceDown()
{
    AgentWorld w;
    w.app.env.set("BR_WEB_BASE", "http://127.0.0.1:1");
    HelperModel model;
    w.connect(model);
    await(model.agent().send(QString("把电视广告去掉")));
    QCOMPARE(w.chat(model), QStringList({"user:把电视广告去掉", "assistant:（离线理解）好，我把电视的私人 DNS 换成广告拦截，重启也不会掉。",
                                         "result:✅ 广告拦截已开启"}));
    QCOMPARE(w.tv.state().global.value("private_dns_mode"), QString("hostname"));
    QVERIFY(!model.state().agentBusy);

    // Planned with what the TV said of its apps: Brevant is not there to open.
    await(model.agent().send(QString("打开Brevant")));
    QCOMPARE(w.chat(model).mid(3), QStringList({"user:打开Brevant", "assistant:（离线理解）电视上还没装 Brevant，要装就说「装学习锁」。"}));
    // A question changes nothing on the TV.
    const auto secureBefore = w.tv.state().secure;
    await(model.agent().send(QString("屏保开了吗")));
    QCOMPARE(w.chat(model).mid(5, 2), QStringList({"user:屏保开了吗", "assistant:（离线理解）我查一下。"}));
    QVERIFY(w.chat(model).value(7).startsWith("result:电视状态：已连接"));
    QCOMPARE(w.tv.state().secure, secureBefore);
}

void AgentTest::blankAndBusySentences()
{
    AgentWorld w;
    w.service.on(kAgentPath, Reply{200, json({{"ok", true}, {"reply", "慢慢来"}}), 500});
    HelperModel model;
    w.connect(model);
    model.set(&ModelState::agentInput, QString(" \n\u3000"));
    await(model.agent().send());
    QVERIFY(model.state().agentMessages.isEmpty());
    QCOMPARE(model.state().agentInput, QString(" \n\u3000"));

    auto first = model.agent().send(QString("第一句"));
    QVERIFY(model.state().agentBusy);
    model.set(&ModelState::agentInput, QString("第二句"));
    await(model.agent().send());
    QCOMPARE(model.state().agentInput, QString("第二句"));
    await(std::move(first));
    QCOMPARE(w.chat(model), QStringList({"user:第一句", "assistant:慢慢来"}));
    QCOMPARE(w.service.requests.size(), 1);
}

void AgentTest::startupMessageEndToEnd()
{
    AgentWorld w;
    w.service.on(kAgentPath, Reply{500, "upstream down"});
    QVERIFY(w.adb.connect(w.tv));
    w.app.env.set("BR_AGENT_MSG", "把电视广告去掉");
    HelperModel model;
    settle(model);
    QCOMPARE(w.tv.state().global.value("private_dns_mode"), QString("hostname"));
    QCOMPARE(w.tv.state().global.value("private_dns_specifier"), QString("dns.adguard-dns.com"));
    QCOMPARE(w.chat(model).last(), QString("result:✅ 广告拦截已开启"));

    // Set but empty: nothing is said at start.
    w.service.requests.clear();
    w.app.env.set("BR_AGENT_MSG", "");
    HelperModel quiet;
    settle(quiet);
    QVERIFY(quiet.state().agentMessages.isEmpty());
    for (const auto &request : w.service.requests)
        QVERIFY(request.path != kAgentPath);
}

namespace {

const QString kChatPath = "/v1/chat/completions";

// The maker's agent service out of reach, the parent's own AI on the test's service.
struct OwnAiWorld : AgentWorld {
    OwnAiWorld() { app.env.set("BR_WEB_BASE", "http://127.0.0.1:1"); }
    void connect(HelperModel &model)
    {
        AgentWorld::connect(model);
        model.set(&ModelState::apiKey, QString("sk-own"));
        model.set(&ModelState::aiModel, QString("deepseek-chat"));
    }
    QList<FakeHttpService::Request> chats() const
    {
        QList<FakeHttpService::Request> asked;
        for (const auto &r : service.requests)
            if (r.path == kChatPath)
                asked.append(r);
        return asked;
    }
};

}

// A sentence planned by the parent's own AI reaches the TV; what the AI was
// sent is the instructions, the chat and the TV, with the key in the header only.
void AgentTest::theParentsAiPlansWhenNoMakersServiceAnswers()
{
    OwnAiWorld w;
    w.service.on(kChatPath, Reply{200, chatReply(R"({"reply":"好的，我把广告拦掉","action":{"name":"set_adblock","args":{"enabled":true}}})")});
    HelperModel model;
    w.connect(model);
    await(model.agent().send(QString("电视上的广告太烦了")));
    QCOMPARE(w.chat(model), QStringList({"user:电视上的广告太烦了", "assistant:好的，我把广告拦掉", "result:✅ 广告拦截已开启"}));
    QCOMPARE(w.tv.state().global.value("private_dns_mode"), QString("hostname"));
    QVERIFY(!model.state().agentMessages.last().failed);

    const QList<FakeHttpService::Request> asked = w.chats();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().header("Authorization"), QByteArray("Bearer sk-own"));
    QVERIFY(!asked.first().body.contains("sk-own"));
    const QJsonObject body = QJsonDocument::fromJson(asked.first().body).object();
    QCOMPARE(body.value("model").toString(), QString("deepseek-chat"));
    QCOMPARE(body.value("response_format").toObject(), (QJsonObject{{"type", "json_object"}}));
    const QJsonArray messages = body.value("messages").toArray();
    QVERIFY(messages.first().toObject().value("content").toString().contains("set_adblock"));
    QCOMPARE(messages.last().toObject(), (QJsonObject{{"role", "user"}, {"content", "电视上的广告太烦了"}}));
    for (const LogLine &line : model.state().logs)
        QVERIFY2(!line.text.contains("sk-own"), qPrintable(line.text));
}

void AgentTest::aServiceWithoutJsonModeIsAskedAgain()
{
    OwnAiWorld w;
    w.service.on(kChatPath, [](const FakeHttpService::Request &r) {
        if (r.body.contains("response_format"))
            return Reply{400, R"({"error":{"message":"response_format is not supported"}})"};
        return Reply{200, chatReply("```json\n{\"reply\":\"我查一下\",\"action\":{\"name\":\"get_status\"}}\n```")};
    });
    HelperModel model;
    w.connect(model);
    await(model.agent().send(QString("电视现在怎么样了")));
    QCOMPARE(w.chats().size(), 2);
    QCOMPARE(w.chat(model).value(1), QString("assistant:我查一下"));
    QVERIFY(w.chat(model).value(2).startsWith("result:电视状态：已连接"));
}

// What a parent's AI may answer that must not change the TV: an action the
// app does not have, arguments of the wrong kind, Brevant's work on a TV
// without Brevant; and what cannot be read at all (the planner here answers).
void AgentTest::theParentsAiAnswersAreChecked_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("chat"); // after the parent's sentence
    QTest::newRow("unknown action")
        << chatReply(R"({"reply":"好","action":{"name":"factory_reset","args":{}}})")
        << QStringList{"assistant:好", "result:❌ AI 想做的「factory_reset」不是我能做的事，电视上什么都没动。"};
    QTest::newRow("an argument of the wrong kind")
        << chatReply(R"({"reply":"好","action":{"name":"set_adblock","args":{"enabled":"yes"}}})")
        << QStringList{"assistant:好", "result:❌ AI 给「打开或关闭电视的去广告」的参数「enabled」不对，电视上什么都没动。"};
    QTest::newRow("Brevant's work without Brevant")
        << chatReply(R"({"reply":"开始放歌","action":{"name":"play_music"}})")
        << QStringList{"assistant:开始放歌", "result:❌ 这件事要电视上先装好 Brevant：说「装 Brevant」就行。电视上什么都没动。"};
    QTest::newRow("not JSON at all") << chatReply("好的！") << QStringList{"assistant:（离线理解）好，我把电视的私人 DNS 换成广告拦截，重启也不会掉。",
                                                                          "result:✅ 广告拦截已开启"};
    QTest::newRow("far too long") << QByteArray(2 * 1024 * 1024, 'x')
                                  << QStringList{"assistant:（离线理解）好，我把电视的私人 DNS 换成广告拦截，重启也不会掉。",
                                                 "result:✅ 广告拦截已开启"};
}

void AgentTest::theParentsAiAnswersAreChecked()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, chat);
    OwnAiWorld w;
    w.tv.install(SimulatedTv::brevant());
    w.service.on(kChatPath, Reply{200, reply});
    HelperModel model;
    w.connect(model);
    model.set(&ModelState::installedVersion, AppOnTv::absent()); // as if read so: the AI's plan is checked against it
    w.tv.state().commandLog.clear();
    await(model.agent().send(QString("把电视广告去掉")));
    QCOMPARE(w.chat(model).mid(1), chat);
    const bool refused = chat.last().startsWith("result:❌");
    QCOMPARE(model.state().agentMessages.last().failed, refused);
    if (refused)
        QVERIFY2(w.tv.state().commandLog.filter("settings put").isEmpty(), qPrintable(w.tv.state().commandLog.join('\n')));
}

// The parent asked for music; the AI answers with something that takes
// something away or costs credit. It is asked first, and nothing reaches the
// TV until 确定.
void AgentTest::whatTheAiTakesAwayWaitsForTheParent_data()
{
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QString>("done");
    QTest::newRow("ad block off") << QByteArray(R"({"name":"set_adblock","args":{"enabled":false}})") << "已关闭广告拦截";
    QTest::newRow("uninstall the clock") << QByteArray(R"({"name":"uninstall_app","args":{"app":"clock"}})") << "已卸载翻页时钟";
    QTest::newRow("hide the clock") << QByteArray(R"({"name":"hide_clock"})") << "已关掉翻页时钟";
    QTest::newRow("stop the music") << QByteArray(R"({"name":"stop_music"})") << "已停止音乐";
    QTest::newRow("screensaver off") << QByteArray(R"({"name":"set_screensaver","args":{"kind":"off"}})") << "已关闭屏保";
    QTest::newRow("a new question bank") << QByteArray(R"({"name":"set_questions","args":{"preset":"english"}})") << "";
}

void AgentTest::whatTheAiTakesAwayWaitsForTheParent()
{
    QFETCH(QByteArray, action);
    QFETCH(QString, done);
    for (const int answer : {1, 0}) {
        OwnAiWorld w;
        w.tv.install(SimulatedTv::brevant());
        w.tv.install(SimulatedTv::ticaraClock());
        w.service.on(kChatPath, Reply{200, chatReply(R"({"reply":"好","action":)" + action + "}")});
        HelperModel model;
        w.connect(model);
        QStringList asked;
        model.board().setAsker([&asked, answer](Question question) -> QCoro::Task<int> {
            asked << question.title + "|" + question.text + "|" + question.choices.join('/');
            co_return answer;
        });
        w.tv.state().commandLog.clear();
        const qsizetype chatsBefore = w.chats().size();
        await(model.agent().send(QString("放首歌")));
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().startsWith("要这样做吗？|助手要") && asked.first().endsWith("|确定/算了"), qPrintable(asked.first()));
        if (answer == 1) {
            QCOMPARE(w.chat(model).last(), QString("result:好，没有做：电视上什么都没动。"));
            QVERIFY2(w.tv.state().commandLog.isEmpty(), qPrintable(w.tv.state().commandLog.join('\n')));
            QCOMPARE(w.chats().size(), chatsBefore + 1); // no second, paid request
        } else if (!done.isEmpty()) {
            QCOMPARE(w.chat(model).last(), "result:" + done);
        }
    }
}

void AgentTest::theParentsAiHasADeadlineAndCanBeCancelled()
{
    OwnAiWorld w;
    ScopedKnob shortDeadline(AgentService::timeoutMs(), 800);
    w.service.on(kChatPath, Reply{200, chatReply(R"({"reply":"好","action":{"name":"set_adblock","args":{"enabled":true}}})"), 5000});
    HelperModel model;
    w.connect(model);
    QElapsedTimer clock;
    clock.start();
    await(model.agent().send(QString("电视现在什么情况")));
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(w.chat(model).value(1), QString("assistant:（离线理解）我查一下。"));

    shortDeadline.restore(); // the world's 60 s
    QCoro::Task<> asking = model.agent().send(QString("把电视广告去掉"));
    QTRY_COMPARE(w.chats().size(), 2);
    model.agent().cancelRequest();
    await(std::move(asking));
    QCOMPARE(w.chat(model).last(), QString("result:已取消"));
    QVERIFY(w.tv.state().global.value("private_dns_mode") != QString("hostname"));
}

QTEST_GUILESS_MAIN(AgentTest)
#include "tst_agent.moc"
