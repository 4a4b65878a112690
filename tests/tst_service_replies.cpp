// The readers of the agent's and the update service's answers.
#include <QJsonObject>
#include <QTest>

#include "agent/AgentReply.h"
#include "update/UpdateReply.h"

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
};

QTEST_GUILESS_MAIN(ServiceReplies)
#include "tst_service_replies.moc"
