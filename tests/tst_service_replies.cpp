// The readers of the agent's and the update service's answers, and what the
// parent is told when a service or the network fails.
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include "agent/AgentReply.h"
#include "core/HttpUtil.h"
#include "tvlink/PlainWords.h"
#include "update/UpdateReply.h"

using PlainWords::Service;
Q_DECLARE_METATYPE(PlainWords::Service)

namespace {
// The answers below are written with ' for " to keep them readable.
QByteArray json(const char *text) { return QByteArray(text).replace('\'', '"'); }
}

class ServiceReplies : public QObject {
    Q_OBJECT
private slots:
    void agentAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("action");
        QTest::newRow("reply and action")
            << json("{'ok':true,'reply':'好的','action':{'name':'play_music','args':{}}}") << true
            << QStringLiteral("好的") << QStringLiteral("play_music");
        QTest::newRow("empty reply, no action") << json("{'ok':true,'reply':''}") << true << QString() << QString();
        QTest::newRow("action name not text")
            << json("{'ok':true,'reply':'x','action':{'name':7}}") << true << QStringLiteral("x") << QString();
        QTest::newRow("ok as text") << json("{'ok':'true','reply':'x'}") << false << QString() << QString();
        QTest::newRow("ok false") << json("{'ok':false,'reply':'x'}") << false << QString() << QString();
        QTest::newRow("array") << json("[{'ok':true}]") << false << QString() << QString();
        QTest::newRow("html error page") << QByteArray("<html>502</html>") << false << QString() << QString();
    }

    void agentAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, usable);
        QFETCH(QString, said);
        QFETCH(QString, action);
        const auto reading = AgentReply::read(body);
        QCOMPARE(reading.has_value(), usable);
        if (!reading)
            return;
        QCOMPARE(reading->said.value_or(QString()), said);
        QCOMPARE(reading->action, action);
    }

    void actionArguments()
    {
        const QJsonObject args{{"a", 10}, {"b", 10.5}, {"c", 1e300}, {"d", "10"}, {"e", -9007199254740992.0}, {"f", 9.3e18}};
        QCOMPARE(AgentReply::integerArg(args, "a"), std::optional<qint64>(10));
        QCOMPARE(AgentReply::integerArg(args, "b"), std::nullopt);
        QCOMPARE(AgentReply::integerArg(args, "c"), std::nullopt); // not read as 0
        QCOMPARE(AgentReply::integerArg(args, "d"), std::nullopt);
        QCOMPARE(AgentReply::integerArg(args, "e"), std::optional<qint64>(-9007199254740992));
        QCOMPARE(AgentReply::integerArg(args, "f"), std::nullopt);
        QCOMPARE(AgentReply::integerArg(args, "missing"), std::nullopt);
        QCOMPARE(AgentReply::textArg(args, "d"), std::optional<QString>(QStringLiteral("10")));
        QCOMPARE(AgentReply::textArg(args, "a"), std::nullopt);
    }

    void updateAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<bool>("force");
        QTest::newRow("full offer")
            << json("{'ok':true,'data':{'version':'1.2','url':'https://h/q.zip','notes':'新','force':true}}")
            << true << QStringLiteral("新") << true;
        QTest::newRow("mistyped notes and force")
            << json("{'ok':true,'data':{'version':'1.2','url':'u','notes':5,'force':'yes'}}") << true << QString()
            << false;
        QTest::newRow("empty url") << json("{'ok':true,'data':{'version':'1.2','url':''}}") << false << QString()
                                   << false;
        QTest::newRow("version as number") << json("{'ok':true,'data':{'version':1.2,'url':'u'}}") << false
                                           << QString() << false;
        QTest::newRow("data not object") << json("{'ok':true,'data':'1.2'}") << false << QString() << false;
        QTest::newRow("ok missing") << json("{'data':{'version':'1.2','url':'u'}}") << false << QString() << false;
        QTest::newRow("not JSON") << QByteArray("Service Unavailable") << false << QString() << false;
    }

    void updateAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, usable);
        QFETCH(QString, notes);
        QFETCH(bool, force);
        const auto offer = UpdateReply::read(body);
        QCOMPARE(offer.has_value(), usable);
        if (!offer)
            return;
        QCOMPARE(offer->version, QStringLiteral("1.2"));
        QCOMPARE(offer->notes, notes);
        QCOMPARE(offer->force, force);
    }

    // An HTTP failure as the parent reads it: what the status means, or the
    // service's own few words; never its page or markup.
    void httpFailures_data()
    {
        QTest::addColumn<Service>("service");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        const QByteArray nginx502 = "<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>\r\n"
                                    "<center><h1>502 Bad Gateway</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n";
        QTest::newRow("key refused") << Service::ai << 401 << QByteArray("{}") << "API Key 无效或没充值（401）。";
        QTest::newRow("key without rights")
            << Service::ai << 403 << QByteArray("{}") << "API Key 没有使用权限（403）：检查 Key 有没有填错、账户还能不能用。";
        QTest::newRow("no credit") << Service::ai << 402 << QByteArray() << "AI 额度用完了，需要充值。";
        QTest::newRow("too many, no word of credit")
            << Service::agent << 429 << QByteArray("Too Many Requests") << "Agent 服务现在请求太多，忙不过来（429）。等一两分钟再试。";
        QTest::newRow("gateway page") << Service::ai << 502 << nginx502 << "AI 服务暂时出故障了（502）。过几分钟再试。";
        QTest::newRow("gateway timeout") << Service::update << 504 << nginx502 << "更新服务器太久没有回应（504）。稍后再试。";
        QTest::newRow("missing address")
            << Service::ai << 404 << QByteArray("<html>not found</html>") << "AI 服务上没有这个地址（404）。检查设置里的接口地址。";
        QTest::newRow("odd status: the page's title at most")
            << Service::agent << 418 << QByteArray("<!DOCTYPE html><title>I&#39;m a &lt;teapot&gt;</title><p>long page</p>")
            << "Agent 服务回答（418）：I'm a teapot";
        QTest::newRow("odd status, page without title")
            << Service::update << 451 << QByteArray("<html><body>blocked</body></html>") << "更新服务器没有接受这次请求（451）。稍后再试。";
        QTest::newRow("JSON error message")
            << Service::ai << 400 << QByteArray(R"({"error":{"message":"Invalid max_tokens value, the valid range is [1, 8192]"}})")
            << "AI 服务回答（400）：Invalid max_tokens value, the valid range is [1, 8192]";
        QTest::newRow("plain text, first line, tags dropped")
            << Service::ai << 400 << QByteArray("bad <b>request</b>\nsecond") << "AI 服务回答（400）：bad request";
    }

    void httpFailures()
    {
        QFETCH(Service, service);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(PlainWords::serviceAnswer(service, status, body), expected);
    }

    void serviceErrorMessages()
    {
        const QList<std::pair<QString, QString>> table{
            {"Model Not Exist", "AI 服务没有这个模型。到设置里换一个模型名再试。"},
            {"Authentication Fails (no such api key)", "API Key 无效或没充值（401）。"},
            {"Rate limit reached for requests", "AI 服务现在请求太多，忙不过来（429）。等一两分钟再试。"},
            {"余额不足，请充值", "AI 额度用完了，需要充值。"},
            {"Something odd\nat line 2", "AI 服务回答：Something odd"},
            {"<b>Server</b> overloaded", "AI 服务回答：Server overloaded"},
            {"", "AI 服务报了错，但没说原因。稍后再试。"},
        };
        for (const auto &[message, expected] : table)
            QCOMPARE(PlainWords::serviceMessage(Service::ai, message), expected);
    }

    // The network's own failures: Qt's English never reaches the parent.
    void networkFailures()
    {
        using E = QNetworkReply;
        const QList<std::tuple<E::NetworkError, std::optional<int>, QString>> table{
            {E::ConnectionRefusedError, std::nullopt, "服务器拒绝连接"},
            {E::HostNotFoundError, std::nullopt, "找不到服务器"},
            {E::TimeoutError, std::nullopt, "请求超时"},
            {E::SslHandshakeFailedError, std::nullopt, "日期和时间"},
            {E::TemporaryNetworkFailureError, std::nullopt, "网络断了"},
            {E::ProxyAuthenticationRequiredError, std::nullopt, "代理"},
            {E::ProtocolFailure, std::nullopt, "看不懂"},
            {E::UnknownServerError, 500, "（500）"},
            {E::UnknownNetworkError, std::nullopt, "检查电脑的网络"},
        };
        for (const auto &[error, status, words] : table) {
            const QString text = HttpUtil::networkErrorText(error, status);
            QVERIFY2(text.contains(words) && !text.contains(QRegularExpression("[a-z]{3,}")), qPrintable(text));
        }
    }
};

QTEST_GUILESS_MAIN(ServiceReplies)
#include "tst_service_replies.moc"
