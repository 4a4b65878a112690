#pragma once
// The offline planner's test rows: a sentence, the reply, the action and its
// arguments, and the replies the planner gives, as the parent reads them.
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include "agent/LocalPlanner.h"

namespace PlannerRows {

inline const QString adsOn = QStringLiteral("好，我把电视的私人 DNS 换成广告拦截，重启也不会掉。");
inline const QString adsOff = QStringLiteral("好，我把广告拦截关掉，DNS 恢复默认。");
inline const QString clockShown = QStringLiteral("我给它装上翻页时钟，悬浮显示，不影响放音乐。");
inline const QString clockOff = QStringLiteral("好，把时钟关掉。");
inline const QString clockRemoved = QStringLiteral("好，把翻页时钟卸掉。");
inline const QString play = QStringLiteral("好，让电视开始放音乐。");
inline const QString stop = QStringLiteral("好，停止播放。");
inline const QString clear = QStringLiteral("好，清空电视上的音乐，清空前会先问你一下。");
inline const QString saverQuiz = QStringLiteral("好，开启做题屏保。");
inline const QString saverClock = QStringLiteral("好，设成翻页时钟屏保。");
inline const QString saverOff = QStringLiteral("好，把屏保关掉。");
inline const QString questions = QStringLiteral("好，我把题目换掉，推到电视上。");
inline const QString notQuestions =
    QStringLiteral("要停掉做题屏保，就说「关掉屏保」；要换题目，就说换成加减法、乘法口诀、英语单词还是成语。");
inline const QString study = QStringLiteral("我给电视装「Brevant」，做对题才能看，家长密码 5293。");
inline const QString unlock = QStringLiteral("要去掉学习锁，就说「卸载 Brevant」。");
inline const QString status = QStringLiteral("我查一下。");
inline const QString canDo =
    QStringLiteral("这句我没听懂。我能做的有：去广告、装应用、打开应用、换题目、放音乐、设屏保、查状态。换个说法再说一句就行。");

inline const QString whichSet =
    QStringLiteral("换成哪种题？说「换加减法题」「换乘法口诀题」「换英语单词题」或「换成语题」就行。");
inline const QString later = QStringLiteral("我现在还不会定时，到时候没法自己去做。要现在就做吗？要的话说「%1」。");

// What is said where the parent refused or kept a thing.
inline QString kept(const char *thing)
{
    return QStringLiteral("好，") + QString::fromUtf8(thing) + QStringLiteral("不动，什么都没改。");
}

// How a sentence with its keyboard slips mended is answered.
inline QString readAs(const char *mended, const QString &reply)
{
    return QStringLiteral("我按「") + QString::fromUtf8(mended) + QStringLiteral("」理解：") + reply;
}
inline QString askedBack(const char *mended)
{
    return QStringLiteral("你是说「") + QString::fromUtf8(mended) + QStringLiteral("」吗？是的话把这句再发一次。");
}

// A new set: the count and the minutes only where the sentence says them.
inline QString preset(const char *name)
{
    return QStringLiteral(R"({"preset":"%1"})").arg(QLatin1String(name));
}

inline QString oneMore(const char *request)
{
    return QStringLiteral("一次只做一件事，「") + QString::fromUtf8(request) + QStringLiteral("」请再发一句。");
}

inline QString argsOf(const LocalPlanner::Plan &plan)
{
    return QString::fromUtf8(QJsonDocument(plan.args).toJson(QJsonDocument::Compact));
}

inline void columns()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("action"); // "" for none
    QTest::addColumn<QString>("args");   // compact JSON
}

inline void row(const char *name, const char *sentence, const QString &reply, const char *action, const QString &args = "{}")
{
    QTest::newRow(name) << QString::fromUtf8(sentence) << reply << QString::fromLatin1(action) << args;
}

inline void checkRow()
{
    QFETCH(QString, sentence);
    const LocalPlanner::Plan p = LocalPlanner::localPlan(sentence);
    QTEST(p.reply, "reply");
    QTEST(p.action.value_or(QString()), "action");
    QTEST(argsOf(p), "args");
    // The action table reads these by type: booleans stay booleans, numbers numbers.
    if (p.args.contains("enabled"))
        QVERIFY(p.args.value("enabled").isBool());
    for (const char *number : {"target", "minutes"})
        if (p.args.contains(number))
            QVERIFY(p.args.value(number).isDouble());
}

// The requests a reply tells the parent to say, in 「」.
inline QStringList quoted(const QString &reply)
{
    static const QRegularExpression inBrackets(QStringLiteral("「([^」]+)」"));
    QStringList said;
    for (const auto &m : inBrackets.globalMatch(reply))
        said << m.captured(1);
    return said;
}

}

