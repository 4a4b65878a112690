// The AI reply parser, as one table of replies and what they become.
#include <QJsonArray>
#include <QTest>

#include "quiz/ConfigParser.h"
#include "tvlink/CmdResult.h"

namespace {

const QString kNotJson = "AI 返回的内容不是合法 JSON，换个说法再试一次";
const QString kNothing = "AI 没给出题目，也没给出参数（题数/时长）";

// "title|mode|level|target|minutes|pin" then one "prompt:o1/o2/o3/o4=answer(pinyin)" per question.
QString describe(const StudyConfig &c)
{
    QStringList parts{c.title, c.mode, QString::number(c.level), QString::number(c.target),
                      QString::number(c.minutes), c.pin};
    QString text = parts.join('|');
    for (const QuizItem &q : c.questions)
        text += "\n" + q.prompt + ":" + q.options.join('/') + "=" + QString::number(q.answer) + "(" + q.pinyin + ")";
    return text;
}

QString outcome(const QString &reply)
{
    const Result<StudyConfig> parsed = ConfigParser::parse(reply);
    return parsed.value ? describe(*parsed.value) : "error:" + parsed.outcome.message;
}

const QString kDefaults = "先做题，再看电视|custom|2|5|15|5293";
const QString kQ = R"({"q":"1+1=?","options":["1","2","3","4"],"answer":1})";

}

class ConfigParserTest : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void extractJSON();
    void intValue_data();
    void intValue();
    void itemsGetFreshIds();
};

void ConfigParserTest::parse_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("expected");

    QTest::newRow("prose and a Markdown fence") << "好的，这是配置：\n```json\n{\"target\":8,\"questions\":[" + kQ + "]}\n```\n希望有用"
                                                << "先做题，再看电视|custom|2|8|15|5293\n1+1=?:1/2/3/4=1()";
    QTest::newRow("no brace at all") << "我不知道" << "error:" + kNotJson;
    QTest::newRow("top-level array") << "[1, 2, 3]" << "error:" + kNotJson;
    // Only the object between the first "{" and the last "}" is read.
    QTest::newRow("array of one question object") << "[" + kQ + "]" << "error:" + kNothing;
    QTest::newRow("trailing comma is not JSON") << R"({"target":8,})" << "error:" + kNotJson;
    QTest::newRow("answer as the text 2 is an index")
        << R"({"questions":[{"q":"Q","options":["0","1","B","2"],"answer":"2"}]})" << kDefaults + "\nQ:0/1/B/2=2()";
    QTest::newRow("answer as option text")
        << R"({"questions":[{"q":"Q","options":["A","B","C","D"],"answer":" B "}]})" << kDefaults + "\nQ:A/B/C/D=1()";
    QTest::newRow("correct as option text")
        << R"({"questions":[{"q":"Q","options":["A","B","C","D"],"correct":"D"}]})" << kDefaults + "\nQ:A/B/C/D=3()";
    QTest::newRow("integer answer 4 beats a valid correct")
        << R"({"target":5,"questions":[{"q":"Q","options":["A","B","C","D"],"answer":4,"correct":1}]})"
        << "先做题，再看电视|addsub100|2|5|15|5293";
    QTest::newRow("answer text matching no option")
        << R"({"target":5,"questions":[{"q":"Q","options":["A","B","C","D"],"answer":"E"}]})"
        << "先做题，再看电视|addsub100|2|5|15|5293";
    QTest::newRow("mixed numbers and texts, choices, prompt key")
        << R"({"items":[{"prompt":" 2×3=? ","choices":[5,6,7.5,"八"],"answer":1.9,"pinyin":"èr chéng sān"}]})"
        << kDefaults + "\n2×3=?:5/6/7.5/八=1(èr chéng sān)";
    QTest::newRow("true as an option and an index")
        << R"({"bank":[{"question":"Q","options":[true,"2","3","4"],"answer":true}]})" << kDefaults + "\nQ:1/2/3/4=1()";
    QTest::newRow("duplicate options, 3 or 5 options, 41-character option") << QString(
        R"({"target":5,"questions":[
            {"q":"dup","options":["A","A","C","D"],"answer":0},
            {"q":"three","options":["A","B","C"],"answer":0},
            {"q":"five","options":["A","B","C","D","E"],"answer":0},
            {"q":"long","options":["%1","B","C","D"],"answer":0},
            {"q":"ok","options":["%2","B","C","D"],"answer":0}]})").arg(QString("长").repeated(41), QString("长").repeated(40))
        << "先做题，再看电视|custom|2|5|15|5293\nok:" + QString("长").repeated(40) + "/B/C/D=0()";
    QTest::newRow("empty option after trimming") << R"({"target":5,"questions":[{"q":"Q","options":["A"," ","C","D"],"answer":0}]})"
                                                 << "先做题，再看电视|addsub100|2|5|15|5293";
    QTest::newRow("clamping") << R"({"target":50,"minutes":7.9,"level":0})" << "先做题，再看电视|addsub100|1|20|7|5293";
    QTest::newRow("clamping low, text numbers")
        << R"({"target":" 12 ","minutes":1,"level":"9"})" << "先做题，再看电视|addsub100|3|12|3|5293";
    QTest::newRow("unreadable numbers keep defaults") << R"({"target":"12题","minutes":"","level":"2.5"})"
                                                      << "先做题，再看电视|addsub100|2|5|15|5293";
    QTest::newRow("pin as a number") << R"({"target":5,"pin":4321})" << "先做题，再看电视|addsub100|2|5|15|4321";
    QTest::newRow("pin below 1000 and five-digit text keep the default")
        << R"({"target":5,"pin":999})" << "先做题，再看电视|addsub100|2|5|15|5293";
    QTest::newRow("five-digit pin text") << R"({"target":5,"pin":"12345"})" << "先做题，再看电视|addsub100|2|5|15|5293";
    QTest::newRow("pin with a leading zero") << R"({"target":5,"pin":"0123"})" << "先做题，再看电视|addsub100|2|5|15|0123";
    QTest::newRow("pin with a line break") << "{\"target\":5,\"pin\":\"1234\\n\"}" << "先做题，再看电视|addsub100|2|5|15|5293";
    QTest::newRow("50-character title") << QString(R"({"target":5,"title":"%1"})").arg(QString("题").repeated(50))
                                        << QString("题").repeated(40) + "|addsub100|2|5|15|5293";
    QTest::newRow("ideographic-space title") << QString::fromUtf8("{\"target\":5,\"title\":\"\u3000\u3000\"}")
                                             << "先做题，再看电视|addsub100|2|5|15|5293";
    QTest::newRow("title kept untrimmed") << R"({"target":5,"title":" 乘法 "})" << " 乘法 |addsub100|2|5|15|5293";
    QTest::newRow("only target") << R"({"target":10})" << "先做题，再看电视|addsub100|2|10|15|5293";
    QTest::newRow("only mode custom") << R"({"mode":"custom"})" << "error:" + kNothing;
    QTest::newRow("another mode without questions")
        << R"({"mode":"mul99","minutes":30})" << "先做题，再看电视|mul99|2|5|30|5293";
    QTest::newRow("a stated mode with questions stays")
        << R"({"mode":"mul99","questions":[)" + kQ + "]}" << "先做题，再看电视|mul99|2|5|15|5293\n1+1=?:1/2/3/4=1()";
    QTest::newRow("unreadable target key still counts") << R"({"target":"lots"})" << "先做题，再看电视|addsub100|2|5|15|5293";
    QTest::newRow("empty questions beat items") << R"({"minutes":20,"questions":[],"items":[)" + kQ + "]}"
                                                << "先做题，再看电视|addsub100|2|5|20|5293";
    QTest::newRow("questions with a non-object fall through to items")
        << R"({"questions":[1,2],"items":[)" + kQ + "]}" << kDefaults + "\n1+1=?:1/2/3/4=1()";
    QTest::newRow("duplicate prompts: a malformed first does not block")
        << R"({"questions":[{"q":"Q","options":["A","B"],"answer":0},{"q":"Q","options":["A","B","C","D"],"answer":2},{"q":" Q\n","options":["E","F","G","H"],"answer":0}]})"
        << kDefaults + "\nQ:A/B/C/D=2()";
    QTest::newRow("81-character prompt is dropped") << QString(R"({"questions":[%1,{"q":"%2","options":["A","B","C","D"],"answer":0}]})")
                                                           .arg(kQ, QString("问").repeated(81))
                                                    << kDefaults + "\n1+1=?:1/2/3/4=1()";
    QTest::newRow("prompt that is not text falls to the next key")
        << R"({"questions":[{"q":5,"prompt":"P","options":["A","B","C","D"],"answer":0}]})" << kDefaults + "\nP:A/B/C/D=0()";
    QTest::newRow("non-text pinyin is empty")
        << R"({"questions":[{"q":"Q","options":["A","B","C","D"],"answer":0,"pinyin":7}]})" << kDefaults + "\nQ:A/B/C/D=0()";
    QTest::newRow("version is ignored") << R"({"version":9,"target":5})" << "先做题，再看电视|addsub100|2|5|15|5293";
}

void ConfigParserTest::parse()
{
    QFETCH(QString, reply);
    QTEST(outcome(reply), "expected");
}

void ConfigParserTest::extractJSON()
{
    QCOMPARE(ConfigParser::extractJSON("  前言 {\"a\":{\"b\":1}} 后记 \n"), QString("{\"a\":{\"b\":1}}"));
    QCOMPARE(ConfigParser::extractJSON("\n} 反了 {\n"), QString("} 反了 {"));
    QCOMPARE(ConfigParser::extractJSON(QString::fromUtf8("\u3000[1]\u2028")), QString("[1]"));
}

void ConfigParserTest::intValue_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("integer") << QJsonValue(12) << "12";
    QTest::newRow("negative fraction truncates toward zero") << QJsonValue(-8.7) << "-8";
    QTest::newRow("true") << QJsonValue(true) << "1";
    QTest::newRow("text with sign and zeros") << QJsonValue(" +007 ") << "7";
    QTest::newRow("text with a decimal point") << QJsonValue("7.0") << "none";
    QTest::newRow("text with a line break") << QJsonValue("7\n") << "none";
    QTest::newRow("empty text") << QJsonValue("") << "none";
    QTest::newRow("too large for 64 bits") << QJsonValue("99999999999999999999") << "none";
    QTest::newRow("null") << QJsonValue() << "none";
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << "none";
    QTest::newRow("array") << QJsonValue(QJsonArray{1}) << "none";
}

void ConfigParserTest::intValue()
{
    QFETCH(QJsonValue, value);
    const auto v = ConfigParser::intValue(value);
    QTEST(v ? QString::number(*v) : QString("none"), "expected");
}

void ConfigParserTest::itemsGetFreshIds()
{
    const StudyConfig c = *ConfigParser::parse(R"({"questions":[)" + kQ + "," + QString(kQ).replace("1+1", "2+2") + "]}").value;
    QCOMPARE(c.questions.size(), 2);
    QVERIFY(!c.questions[0].id.isNull() && c.questions[0].id != c.questions[1].id);
    QCOMPARE(c.version, 1);
}

QTEST_GUILESS_MAIN(ConfigParserTest)
#include "tst_config_parser.moc"
