// The quiz configuration document Brevant receives.
#include <QTest>

#include "quiz/StudyConfig.h"

class StudyConfigTest : public QObject {
    Q_OBJECT
private slots:
    void defaultDocumentBytes();
    void questionsForceCustomModeAndKeepEmptyPinyin();
    void withoutQuestionsTheModeIsWrittenAsStored();
    void resetDocument();
};

void StudyConfigTest::defaultDocumentBytes()
{
    const StudyConfig c;
    const QByteArray expected =
        R"({"level":2,"minutes":15,"mode":"custom","pin":"5293","target":5,"title":"先做题，再看电视","version":1})";
    QCOMPARE(c.jsonString().toUtf8(), expected);
    QCOMPARE(c.summary(), QString("本机出题 · 每次 5 题 · 看 15 分钟"));
}

void StudyConfigTest::questionsForceCustomModeAndKeepEmptyPinyin()
{
    StudyConfig c;
    c.mode = "addsub100";
    c.title = "乘法 \"口诀\"\n";
    c.questions = {QuizItem{QUuid::createUuid(), "3×4=?", {"7", "12", "34", "1"}, 1, ""},
                   QuizItem{QUuid::createUuid(), "大", {"dà", "tài", "quǎn", "fū"}, 0, "dà"}};
    const QByteArray expected = R"({"level":2,"minutes":15,"mode":"custom","pin":"5293","questions":[)"
                                R"({"answer":1,"options":["7","12","34","1"],"pinyin":"","q":"3×4=?"},)"
                                R"({"answer":0,"options":["dà","tài","quǎn","fū"],"pinyin":"dà","q":"大"}],)"
                                R"("target":5,"title":"乘法 \"口诀\"\n","version":1})";
    QCOMPARE(c.jsonString().toUtf8(), expected);
    QCOMPARE(c.summary(), QString("2 道自定义题 · 每次 5 题 · 看 15 分钟"));
}

void StudyConfigTest::withoutQuestionsTheModeIsWrittenAsStored()
{
    StudyConfig c;
    c.mode = "addsub100";
    c.target = 10;
    const QString json = c.jsonString();
    const QString storedMode = R"("mode":"addsub100")";
    QVERIFY(json.contains(storedMode));
    QVERIFY(!json.contains("questions"));
}

void StudyConfigTest::resetDocument()
{
    const QByteArray reset(kResetConfigDocument);
    const QByteArray expected = R"({"version":1,"mode":"addsub100","questions":[]})";
    QCOMPARE(reset, expected);
    QCOMPARE(reset.size(), 47);
}

QTEST_GUILESS_MAIN(StudyConfigTest)
#include "tst_study_config.moc"
