// The AI key, balance and question generation against a local AI service.
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "core/AppPreferences.h"
#include "core/HttpUtil.h"
#include "quiz/AiClient.h"
#include "support/FakeHttpService.h"
#include "support/LogText.h"
#include "support/TestSupport.h"

using namespace TestSupport;
using Reply = FakeHttpService::Reply;

namespace {

const QString kChat = "/v1/chat/completions";
const QString kSubscription = "/v1/dashboard/billing/subscription";
const QString kUsage = "/v1/dashboard/billing/usage";

QByteArray chatReply(const QString &content)
{
    const QJsonObject reply{{"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"role", "assistant"}, {"content", content}}}}}}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

const QString kGoodContent = R"({"target":8,"minutes":20,"questions":[{"q":"3×4=?","options":["7","12","34","1"],"answer":1}]})";

// Private preferences and resources, a local AI service, and a settled model.
struct AiWorld {
    IsolatedApp app;
    FakeHttpService service;
    ScopedKnob<AI::Limits> limits{AI::limits(), AI::Limits{}}; // the standard ones
    std::unique_ptr<HelperModel> model;

    explicit AiWorld(const QByteArray &trialKey = {})
    {
        app.env.set("BR_AI_BASE", (service.base() + "/v1").toUtf8());
        writeFile(app.resource("info.json"), R"({"version":"1.0.0","TrialAPIKey":")" + trialKey + R"("})");
        service.on(kSubscription, Reply{200, R"({"hard_limit_usd":5})"});
        service.on(kUsage, Reply{200, R"({"total_usage":120})"});
        model = std::make_unique<HelperModel>();
        settle(*model);
        service.requests.clear();
    }
    HelperModel &m() { return *model; }
};

}

class AiTest : public QObject {
    Q_OBJECT
private slots:
    void aReplyTooLargeIsRefusedHoweverFastItArrives();
    void keys();
    void chatRequestAsTheServiceSeesIt();
    void generationOutcomes_data();
    void generationOutcomes();
    void settingsWithoutQuestions();
    void questionsThatSayQuotaAreQuestions();
    void noKeySaysWhereAKeyGoes();
    void blankRequestSendsNothing();
    void balance_data();
    void balance();
    void subscriptionRejectedKeepsTheUsedAmount();
    void balanceWithoutAnyKey();
    void saveStoresTheModelAndRefreshes();
    void aKeyThatCannotGoIntoAHeaderSendsNothing_data();
    void aKeyThatCannotGoIntoAHeaderSendsNothing();
};

void AiTest::keys()
{
    AiWorld w("  trial-key \n");
    QCOMPARE(w.m().ai().trialKey(), QString("trial-key"));
    w.m().set(&ModelState::apiKey, QString(" \t"));
    QCOMPARE(w.m().ai().effectiveKey(), QString("trial-key"));
    QVERIFY(w.m().ai().usingTrialKey());
    w.m().set(&ModelState::apiKey, QString(" sk-own "));
    QCOMPARE(w.m().ai().effectiveKey(), QString("sk-own"));
    QVERIFY(!w.m().ai().usingTrialKey());

    writeFile(w.app.resource("info.json"), R"({"TrialAPIKey": 42})");
    w.m().set(&ModelState::apiKey, QString());
    QCOMPARE(w.m().ai().effectiveKey(), QString());
    QVERIFY(!w.m().ai().usingTrialKey());
}

void AiTest::chatRequestAsTheServiceSeesIt()
{
    AiWorld w;
    w.service.on(kChat, Reply{200, chatReply(kGoodContent)});
    w.m().set(&ModelState::apiKey, QString("sk-test"));
    w.m().set(&ModelState::aiModel, QString("deepseek-reasoner"));
    w.m().set(&ModelState::requestText, QString("\n 改成乘法口诀 \n"));

    await(w.m().ai().generate());

    const auto chat = w.service.requests.first();
    QCOMPARE(chat.method, QByteArray("POST"));
    QCOMPARE(chat.path, kChat);
    QCOMPARE(chat.header("Authorization"), QByteArray("Bearer sk-test"));
    QCOMPARE(chat.header("Content-Type"), QByteArray("application/json"));
    const QJsonObject body = QJsonDocument::fromJson(chat.body).object();
    QCOMPARE(body.value("model").toString(), QString("deepseek-reasoner"));
    QCOMPARE(body.value("temperature").toDouble(), 0.6);
    QCOMPARE(body.value("max_tokens").toInt(), 3000);
    const QJsonArray messages = body.value("messages").toArray();
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[0].toObject().value("role").toString(), QString("system"));
    QCOMPARE(messages[0].toObject().value("content").toString(), AI::systemPrompt);
    QVERIFY(AI::systemPrompt.startsWith("你是「Brevant」电视 App 的题目配置助手。"));
    QVERIFY(AI::systemPrompt.contains("\n\n规则：\n1. questions 至少 8 道"));
    QCOMPARE(messages[1].toObject(), (QJsonObject{{"role", "user"}, {"content", "改成乘法口诀"}}));

    // Success: the configuration, one line with its summary, then the balance.
    QCOMPARE(w.m().state().generated->questions.size(), 1);
    QCOMPARE(logLines(w.m()), QStringList({"info:正在让 AI 生成题目…",
                                           "ok:AI 生成了 1 道题（1 道自定义题 · 每次 8 题 · 看 20 分钟）"}));
    QCOMPARE(w.service.requests.size(), 3);
    for (const auto &billing : w.service.requests.mid(1)) {
        QCOMPARE(billing.method, QByteArray("GET"));
        QCOMPARE(billing.header("Authorization"), QByteArray("Bearer sk-test"));
        QVERIFY(!billing.hasHeader("Content-Type") && billing.body.isEmpty());
    }
    QCOMPARE(w.service.requests[2].query, QString("start_date=2024-01-01&end_date=2099-12-31"));
    QVERIFY(!w.m().state().generating);
}

void AiTest::generationOutcomes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("special"); // 0 none, 1 hang up, 2 late
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("sheet");

    const QByteArray long500(1000, 'e');
    QTest::newRow("401") << 401 << QByteArray("{}") << 0 << "API Key 无效或没充值（401）。" << false;
    QTest::newRow("402") << 402 << QByteArray("{}") << 0 << "AI 额度用完了，需要充值。" << true;
    QTest::newRow("quota in a 429 body") << 429 << QByteArray(R"({"error":{"message":"You exceeded your current quota"}})")
                                         << 0 << "AI 额度用完了，需要充值。" << true;
    QTest::newRow("500 with a long body") << 500 << long500 << 0 << QString("AI 服务暂时出故障了（500）。过几分钟再试。") << false;
    QTest::newRow("error.message in a 200 reply")
        << 200 << QByteArray(R"({"error":{"message":"model not found"}})") << 0 << QString("AI 服务没有这个模型。到设置里换一个模型名再试。") << false;
    QTest::newRow("error.message naming the balance")
        << 200 << QByteArray(R"({"error":{"message":"余额不足，请充值"}})") << 0 << QString("AI 额度用完了，需要充值。") << true;
    QTest::newRow("not JSON") << 200 << QByteArray("<html>gateway</html>") << 0 << "接口返回的不是 JSON" << false;
    QTest::newRow("no choices") << 200 << QByteArray(R"({"id":"x"})") << 0 << "接口没有返回内容" << false;
    QTest::newRow("content the parser rejects") << 200 << chatReply("我没法出题") << 0
                                                << "AI 返回的内容不是合法 JSON，换个说法再试一次" << false;
    QTest::newRow("server hangs up") << 200 << QByteArray() << 1 << "" << false;
    QTest::newRow("time-out") << 200 << chatReply(kGoodContent) << 2 << "请求超时" << false;
}

void AiTest::generationOutcomes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, special);
    QFETCH(QString, message);
    QFETCH(bool, sheet);
    AiWorld w;
    ScopedKnob shortChat(AI::limits().chatMs, 1000);
    w.service.on(kChat, Reply{status, body, special == 2 ? 3000 : 0, special == 1});
    w.m().set(&ModelState::apiKey, QString("sk-test"));
    w.m().set(&ModelState::generated, StudyConfig());

    await(w.m().ai().generate());

    const ModelState &s = w.m().state();
    QVERIFY(!s.generated && !s.generating);
    const QString logged = s.logs.last().text;
    QCOMPARE(s.logs.last().kind, LogKind::error);
    if (!message.isEmpty())
        QCOMPARE(logged, message);
    else
        QVERIFY(!logged.isEmpty()); // the transport's own words
    QCOMPARE(s.showRecharge, sheet);
    QCOMPARE(s.errorText, sheet ? std::nullopt : std::optional(logged));
    QCOMPARE(s.keyInvalid, status == 401);
}

void AiTest::questionsThatSayQuotaAreQuestions()
{
    // An English vocabulary bank: the words are questions, not the service's complaint.
    AiWorld w;
    w.service.on(kChat, Reply{200, chatReply(R"({"questions":[{"q":"quota 的意思是","options":["配额","苹果","桌子","insufficient"],"answer":0}]})")});
    w.m().set(&ModelState::apiKey, QString("sk-test"));
    QVERIFY(await(w.m().ai().generate()).ok);
    QCOMPARE(w.m().state().generated->questions.size(), 1);
    QVERIFY(!w.m().state().showRecharge && !w.m().state().errorText);
}

void AiTest::settingsWithoutQuestions()
{
    // Only the settings changed: Brevant keeps asking its own questions.
    AiWorld w;
    w.service.on(kChat, Reply{200, chatReply(R"({"target":10,"minutes":30})")});
    w.m().set(&ModelState::apiKey, QString("sk-test"));
    QVERIFY(await(w.m().ai().generate()).ok);
    const ModelState &s = w.m().state();
    QVERIFY(s.generated && s.generated->questions.isEmpty());
    QCOMPARE(s.generated->target, 10);
    QCOMPARE(s.generated->minutes, 30);
    QVERIFY(logLines(w.m()).at(1).startsWith("ok:AI 生成了 0 道题（"));
    QVERIFY(!s.errorText);
}

// No key is no used-up credit: the parent reads where a key goes, and no top-up sheet opens.
void AiTest::noKeySaysWhereAKeyGoes()
{
    AiWorld w;
    w.m().set(&ModelState::requestText, QString());
    const Outcome written = await(w.m().ai().generate());
    QCOMPARE(written.why, Outcome::Why::noKey);
    QVERIFY(!w.m().state().showRecharge);
    QVERIFY(w.m().state().errorText.value_or("").startsWith("还没填 AI Key"));
    QVERIFY(w.m().state().logs.isEmpty());
    QVERIFY(w.service.requests.isEmpty());
}

void AiTest::blankRequestSendsNothing()
{
    AiWorld w;
    w.m().set(&ModelState::apiKey, QString("sk-test"));
    w.m().set(&ModelState::requestText, QString(" \n\u3000\t"));
    await(w.m().ai().generate());
    QCOMPARE(w.m().state().errorText, std::optional<QString>("写一下你想改成什么题目"));
    QVERIFY(w.service.requests.isEmpty());
    QVERIFY(w.m().state().logs.isEmpty());
}

void AiTest::balance_data()
{
    QTest::addColumn<QByteArray>("subscription");
    QTest::addColumn<int>("usageStatus");
    QTest::addColumn<QByteArray>("usage");
    QTest::addColumn<QString>("expected"); // balance|used|error

    QTest::newRow("limit 5, usage 120") << QByteArray(R"({"hard_limit_usd":5})") << 200
                                        << QByteArray(R"({"total_usage":120})") << "3.8|1.2|";
    QTest::newRow("never negative") << QByteArray(R"({"hard_limit_usd":1})") << 200
                                    << QByteArray(R"({"total_usage":250})") << "0|2.5|";
    QTest::newRow("no real limit") << QByteArray(R"({"hard_limit_usd":100000000})") << 200
                                   << QByteArray(R"({"total_usage":1})") << "none|none|额度接口没返回";
    QTest::newRow("limit as text") << QByteArray(R"({"hard_limit_usd":"5"})") << 200
                                   << QByteArray(R"({"total_usage":1})") << "none|none|额度接口没返回";
    QTest::newRow("usage failing") << QByteArray(R"({"hard_limit_usd":7.5})") << 500 << QByteArray("oops") << "7.5|0|";
    QTest::newRow("usage without total") << QByteArray(R"({"hard_limit_usd":2})") << 200 << QByteArray("{}") << "2|0|";
}

void AiTest::balance()
{
    QFETCH(QByteArray, subscription);
    QFETCH(int, usageStatus);
    QFETCH(QByteArray, usage);
    AiWorld w;
    w.service.on(kSubscription, Reply{200, subscription});
    w.service.on(kUsage, Reply{usageStatus, usage});
    w.m().set(&ModelState::apiKey, QString("sk-test"));
    w.m().set(&ModelState::keyInvalid, true);

    await(w.m().ai().refreshBalance());

    const ModelState &s = w.m().state();
    auto text = [](std::optional<double> v) { return v ? QString::number(*v) : QString("none"); };
    QTEST(text(s.balanceUSD) + "|" + text(s.usedUSD) + "|" + s.balanceError.value_or(""), "expected");
    QVERIFY(!s.keyInvalid);
}

void AiTest::subscriptionRejectedKeepsTheUsedAmount()
{
    AiWorld w;
    w.m().set(&ModelState::apiKey, QString("sk-test"));
    await(w.m().ai().refreshBalance());
    QCOMPARE(w.m().state().usedUSD, std::optional(1.2));

    w.service.on(kSubscription, Reply{401, R"({"error":"invalid key"})"});
    await(w.m().ai().refreshBalance());
    QVERIFY(!w.m().state().balanceUSD);
    QCOMPARE(w.m().state().balanceError, std::optional<QString>("查不到额度"));
    QCOMPARE(w.m().state().usedUSD, std::optional(1.2));
    QVERIFY(w.m().state().keyInvalid);
}

void AiTest::balanceWithoutAnyKey()
{
    AiWorld w;
    w.m().set(&ModelState::apiKey, QString("   "));
    await(w.m().ai().refreshBalance());
    QCOMPARE(w.m().state().balanceError, std::optional<QString>("未配置 Key"));
    QVERIFY(w.service.requests.isEmpty());

    // With a trial key the balance is asked for with it.
    writeFile(w.app.resource("info.json"), R"({"TrialAPIKey":"sk-trial"})");
    await(w.m().ai().refreshBalance());
    QCOMPARE(w.service.requests.first().header("Authorization"), QByteArray("Bearer sk-trial"));
    QCOMPARE(w.m().state().balanceUSD, std::optional(3.8));
}

void AiTest::saveStoresTheModelAndRefreshes()
{
    FakeSecretStore store;
    AiWorld w;
    w.m().set(&ModelState::apiKey, QString("sk-saved"));
    w.m().set(&ModelState::aiModel, QString("deepseek-reasoner"));
    w.m().ai().saveCredentials();
    QCOMPARE(AppPreferences::value(AppPreferences::modelKey), std::optional<QString>("deepseek-reasoner"));
    QCOMPARE(logLines(w.m()).value(0), QString("info:已保存 API Key（只存在这台电脑上）"));
    QTRY_COMPARE(w.m().state().balanceUSD, std::optional(3.8));
}

// A key typed (or pasted) with a line break inside, a NUL, a blank or
// Chinese, or far too long, would change the request it goes into: it is
// refused before any request, said plainly, and not stored.
void AiTest::aKeyThatCannotGoIntoAHeaderSendsNothing_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("why");
    const QString characters = "AI Key 里有不该有的字符（空格、换行、中文或看不见的字符），这样的 Key 不能用。"
                               "Key 只由英文字母、数字和符号组成：请从 AI 服务的网站重新复制 Key，再粘贴一次。";
    QTest::newRow("CR LF and a second request")
        << "sk-a\r\nContent-Length: 0\r\n\r\nGET /v1/other HTTP/1.1" << characters;
    QTest::newRow("a NUL") << QString("sk-a") + QChar(0) + "b" << characters;
    QTest::newRow("a blank inside") << "sk-a b" << characters;
    QTest::newRow("Chinese") << "sk-密钥" << characters;
    QTest::newRow("a DEL") << QString("sk-a") + QChar(0x7f) + "b" << characters;
    QTest::newRow("a tab") << "sk-a\tb" << characters;
    QTest::newRow("a non-breaking space") << QString("sk-a") + QChar(0xa0) + "b" << characters;
    QTest::newRow("far too long") << "sk-" + QString(600, 'a')
                                  << "AI Key 太长了（超过 512 个字符），可能多粘了别的内容。请从 AI 服务的网站重新复制 Key，再粘贴一次。";
}

void AiTest::aKeyThatCannotGoIntoAHeaderSendsNothing()
{
    QFETCH(QString, key);
    QFETCH(QString, why);
    FakeSecretStore store;
    AiWorld w;
    w.service.on(kChat, Reply{200, chatReply(kGoodContent)});
    w.m().set(&ModelState::apiKey, key);

    w.m().ai().saveCredentials();
    QCOMPARE(w.m().state().errorText, std::optional<QString>(why + "\n没有保存。"));
    QTRY_VERIFY(!w.m().state().balanceQuerying);
    QCOMPARE(w.m().state().balanceError, std::optional<QString>("Key 不能用"));
    QVERIFY(store.entries.isEmpty());

    w.m().set(&ModelState::errorText, std::nullopt);
    const Outcome generated = await(w.m().ai().generate());
    QVERIFY(!generated.ok);
    QCOMPARE(w.m().state().errorText, std::optional<QString>(why));
    QVERIFY(!w.m().state().generating);
    QVERIFY(w.service.requests.isEmpty());
    QCOMPARE(w.m().state().apiKey, key); // kept in the field, to be mended
}

// 20 MB ready at once on loopback (it all arrives before any progress
// report): refused, and no more than the cap is ever held.
void AiTest::aReplyTooLargeIsRefusedHoweverFastItArrives()
{
    FakeHttpService service;
    const QByteArray big = R"({"choices":[{"message":{"content":"ok"}}],"pad":")" + QByteArray(20 * 1024 * 1024, 'x') + "\"}";
    service.on("/big", Reply{200, big});
    service.on("/small", Reply{200, "{}"});
    constexpr qint64 cap = 1024 * 1024;
    QNetworkAccessManager network;
    for (const char *path : {"/big", "/small"}) {
        HttpUtil::ReplyPtr reply(network.get(QNetworkRequest(QUrl(service.base() + path))));
        qint64 held = 0;
        QObject::connect(reply.get(), &QIODevice::readyRead, [&] { held = std::max(held, reply->bytesAvailable()); });
        await(HttpUtil::finish(reply.get(), std::chrono::seconds(20), cap));
        held = std::max(held, reply->bytesAvailable());
        QVERIFY2(held <= cap + 1, qPrintable(QString::number(held)));
        QCOMPARE(HttpUtil::transportFailed(*reply), QByteArray(path) == "/big");
    }
}

QTEST_GUILESS_MAIN(AiTest)
#include "tst_ai.moc"
