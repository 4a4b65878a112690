#include "SentenceParts.h"

#include "PlannerWords.h"
#include "VerbReading.h"

#include <QStringList>
#include <initializer_list>

namespace SentenceParts {

namespace {

using PlannerWords::hasAny;
using PlannerWords::Words;

// Words that start the next request of a sentence.
const Words connectors{"然后", "接着", "顺便", "另外", "之后"};

// Question words that ask how things are wherever they stand.
const Words questionWords{"多久", "多长时间", "多少", "什么", "啥", "哪", "怎么样", "如何", "为什么", "为何",
                          "怎么回事", "告诉我", "是否", "干嘛", "干啥", "干什么", "的还是"};
// Said as a question, these still ask for something to be done.
const Words politeAsking{"能不能", "可不可以", "能否", "可以", "能帮", "能给", "能把", "帮我", "帮忙", "麻烦",
                         "请", "好吗", "好不好", "行吗", "行不行", "成吗"};
// A-not-A forms that are polite requests, not questions about the TV.
const Words politeEitherOr{"能不能", "可不可", "好不好", "行不行", "成不成"};
const QString sentenceEnders = QStringLiteral("啊呀哇哈了的");

// The clause's last character that is not a particle or blank.
QChar lastWordChar(QStringView words, qsizetype *at = nullptr)
{
    for (qsizetype i = words.size() - 1; i >= 0; --i) {
        if (words[i].isSpace() || sentenceEnders.contains(words[i]))
            continue;
        if (at)
            *at = i;
        return words[i];
    }
    return {};
}

// X不X / X没X: 有没有, 是不是, 开没开, 在不在.
bool hasEitherOr(QStringView words)
{
    for (qsizetype i = 0; i + 2 < words.size(); ++i) {
        const QChar middle = words[i + 1];
        // 有没有办法去掉 asks for it to be done.
        if ((middle == QChar(0x4E0D) /* 不 */ || middle == QChar(0x6CA1) /* 没 */) && words[i] == words[i + 2]
            && words[i].script() == QChar::Script_Han && !hasAny(words.mid(i, 3), politeEitherOr)
            && !words.mid(i + 3).startsWith(PlannerWords::word("办法")))
            return true;
    }
    return false;
}

// 几 asks a number (几点了, 做了几道) except as "a few" after a verb: 来几首歌, 出几道题.
bool asksANumber(QStringView words)
{
    static const QString aFewAfter = QStringLiteral("来出放做换听装加");
    static const QString must = QStringLiteral("要得该能");
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words[i] != QChar(0x51E0) /* 几 */)
            continue;
        // 几点了 asks the time of day, not how the TV is.
        if (i + 1 < words.size() && words[i + 1] == QChar(0x70B9) /* 点 */)
            continue;
        // 让他放松几天: a few, said of what is to be let be.
        if (words.mid(qMax<qsizetype>(0, i - 4), qMin<qsizetype>(i, 4)).contains(QChar(0x8BA9) /* 让 */))
            continue;
        // 要做几道 asks how many; 做几道题 asks for a few.
        if (i == 0 || !aFewAfter.contains(words[i - 1]) || (i >= 2 && must.contains(words[i - 2])))
            return true;
    }
    return false;
}

// 开了没, 装好了没有, 还在电视上不: the clause ends in 没, 没有 or 不.
bool endsInNotYet(QStringView words)
{
    qsizetype at = -1;
    const QChar last = lastWordChar(words, &at);
    // 开了没 asks; 弄没了 (gone) does not.
    if (last == QChar(0x6CA1) /* 没 */)
        return !words.mid(at + 1).contains(QChar(0x4E86) /* 了 */);
    // 不 last of all, 了 not after it (受不了 is no question).
    if (last == QChar(0x4E0D) && !words.mid(at).contains(QChar(0x4E86) /* 了 */))
        return true;
    return last == QChar(0x6709) /* 有 */ && at > 0 && words[at - 1] == QChar(0x6CA1);
}

bool endsAsAQuestion(QStringView words)
{
    const QChar last = lastWordChar(words);
    // 孩子正在听呢, 开着呢: saying how it is, not asking.
    if (last == QChar(0x5462) /* 呢 */ && hasAny(words, {"正在", "着呢", "在听", "在看", "在放"}))
        return false;
    // 嘛 is left out: 装个嘛 asks for it.
    return last == QChar(0x5417) /* 吗 */ || last == QChar(0x4E48) /* 么 */ || last == QChar(0x5462) /* 呢 */;
}

}

QList<Clause> clausesOf(const QString &s)
{
    static const QString stops = QStringLiteral("，,。.；;！!？?：:…\n\r\t");
    static const QString beforeAgain = QStringLiteral("别不要用也想能可");
    QList<Clause> clauses;
    QString current;
    const auto cut = [&](bool questionMark, bool again = false) {
        if (!current.trimmed().isEmpty())
            clauses << Clause{current, questionMark, again};
        else if (again && !clauses.isEmpty())
            clauses.last().endedByAgain = true; // 等他回来，再开
        else if (questionMark && !clauses.isEmpty())
            clauses.last().questionMark = true; // 开了吗？？
        current.clear();
    };
    for (qsizetype i = 0; i < s.size();) {
        if (stops.contains(s[i])) {
            cut(s[i] == QChar(0xFF1F) || s[i] == QLatin1Char('?'));
            ++i;
            continue;
        }
        if (s[i] == QChar(0x518D) /* 再 */ && (i == 0 || !beforeAgain.contains(s[i - 1]))) {
            cut(false, true);
            ++i;
            continue;
        }
        qsizetype skip = 0;
        for (const char *word : connectors)
            if (QStringView(s).mid(i).startsWith(PlannerWords::word(word)))
                skip = PlannerWords::word(word).size();
        // 关掉广告之后放首歌 goes on to a request; 时钟打开之后屏幕就花了 tells what followed.
        if (skip > 0 && s[i] == QChar(0x4E4B) /* 之 */) {
            qsizetype end = i + skip;
            while (end < s.size() && !stops.contains(s[end]))
                ++end;
            if (!VerbReading::hasVerb(QStringView(s).mid(i + skip, end - i - skip)))
                skip = 0;
        }
        if (skip > 0) {
            cut(false);
            i += skip;
            continue;
        }
        current += s[i];
        ++i;
    }
    cut(false);
    return clauses;
}

bool asksHowThingsAre(QStringView words, bool questionMark)
{
    // 没啥用, 没什么意思: a remark, not a question word.
    QString remarks = words.toString();
    for (const char *remark : {"没啥", "没什么", "没有什么"})
        remarks.replace(PlannerWords::word(remark), QStringLiteral("  "));
    words = remarks;
    if (hasAny(words, questionWords) || hasEitherOr(words) || asksANumber(words))
        return true;
    // 装好了没 asks; 可以给电视装个时钟不？ is a polite request.
    if (endsInNotYet(words))
        return !(lastWordChar(words) == QChar(0x4E0D) && hasAny(words, politeAsking));
    return (questionMark || endsAsAQuestion(words)) && !hasAny(words, politeAsking);
}

bool asksWhatCanBeDone(QStringView words)
{
    return hasAny(words, {"能做什么", "会做什么", "能干什么", "能干啥", "能做啥", "会什么", "会啥", "可以做什么",
                          "什么功能", "哪些功能", "啥功能", "怎么用"});
}

}
