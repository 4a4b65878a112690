#include "SpokenNumbers.h"

#include "PlannerWords.h"

namespace SpokenNumbers {

namespace {

// The marks: one for a time to come, then one character per count and per
// number of minutes (larger values are kept as the largest; they are out of
// range either way).
constexpr char16_t laterMark = 0xE000;
constexpr char16_t countBase = 0xE100;
constexpr int countMost = 0x3FF;
constexpr char16_t minutesBase = 0xE800;
constexpr int minutesMost = 0x7FF;

QChar countMark(int n)
{
    return QChar(char16_t(countBase + qBound(0, n, countMost)));
}

QChar minutesMark(int n)
{
    return QChar(char16_t(minutesBase + qBound(0, n, minutesMost)));
}

const QString &w(const char *utf8)
{
    return PlannerWords::word(utf8);
}

bool startsWith(QStringView text, qsizetype at, const char *word)
{
    return text.mid(at).startsWith(w(word));
}

// Words of a time to come, without a number.
const PlannerWords::Words timeWords{
    "今晚", "今天晚上", "今天下午", "今儿晚上", "明天", "明早", "明晚", "明儿", "后天", "周末", "下周",
    "下星期", "下礼拜", "改天", "下次", "等会", "等一会", "等一下", "待会", "呆会", "一会儿", "过会", "过一会",
    "晚点", "晚些", "稍后", "回头", "睡前", "睡觉前", "晚上", "下午", "中午", "早上", "上午", "傍晚", "半夜",
    "凌晨", "到时候", "定时", "过两天", "过几天", "过阵子", "过段时间", "下个月", "下月", "明年"};
const QString weekDays = QStringLiteral("一二三四五六日天");

bool hasAnyWord(const QString &text, PlannerWords::Words words)
{
    return PlannerWords::hasAny(text, words);
}

int hanDigit(QChar c)
{
    static const QString digits = QString::fromUtf8("零一二三四五六七八九");
    if (c == QChar(0x3007) /* 〇 */)
        return 0;
    if (c == QChar(0x4E24) /* 两 */)
        return 2;
    return int(digits.indexOf(c));
}

// The length of the first of `words` at `at`, or 0.
qsizetype oneOf(QStringView text, qsizetype at, PlannerWords::Words words)
{
    qsizetype longest = 0;
    for (const char *word : words)
        if (startsWith(text, at, word))
            longest = qMax(longest, w(word).size());
    return longest;
}

// The number 0-9999 written from `at` in Chinese or digits; its length in *length (0: none).
std::optional<int> numberAt(QStringView text, qsizetype at, qsizetype *length)
{
    *length = 0;
    qsizetype i = at;
    if (i < text.size() && text[i].isDigit()) {
        qint64 value = 0;
        while (i < text.size() && text[i].isDigit() && i - at < 6)
            value = value * 10 + text[i++].digitValue();
        *length = i - at;
        return int(qMin<qint64>(value, 9999));
    }
    int total = 0, current = 0;
    bool any = false;
    while (i < text.size() && i - at < 8) {
        const QChar c = text[i];
        if (const int d = hanDigit(c); d >= 0) {
            current = current * 10 + d;
        } else if (c == QChar(0x5341) /* 十 */) {
            total += (current ? current : 1) * 10;
            current = 0;
        } else if (c == QChar(0x5EFF) /* 廿 */ || c == QChar(0x5345) /* 卅 */) {
            total += c == QChar(0x5EFF) ? 20 : 30;
            current = 0;
        } else if (c == QChar(0x767E) /* 百 */ && any) {
            total += (current ? current : 1) * 100;
            current = 0;
        } else {
            break;
        }
        any = true;
        ++i;
    }
    if (!any)
        return std::nullopt;
    *length = i - at;
    return qMin(total + current, 9999);
}

}

QString marked(const QString &input)
{
    QString text = input;
    for (QChar &c : text)
        if (c.category() == QChar::Other_PrivateUse)
            c = QLatin1Char(' ');
    const QStringView t(text);
    QString out;
    for (qsizetype i = 0; i < t.size();) {
        static const QString timeLetters = [] {
            QString all;
            for (const char *word : timeWords)
                all += w(word).front();
            return all;
        }();
        // A time without a number.
        if (const qsizetype n = timeLetters.contains(t[i]) ? oneOf(t, i, timeWords) : 0) {
            out += QChar(laterMark);
            i += n;
            continue;
        }
        if ((t[i] == QChar(0x661F) && startsWith(t, i, "星期")) || (t[i] == QChar(0x793C) && startsWith(t, i, "礼拜"))) {
            if (i + 2 < t.size() && weekDays.contains(t[i + 2])) {
                out += QChar(laterMark);
                i += 3;
                continue;
            }
        }
        if (t[i] == QChar(0x5468) /* 周 */ && i + 1 < t.size() && weekDays.contains(t[i + 1])
            && !(i > 0 && t[i - 1] == QChar(0x6BCF) /* 每 */)) {
            out += QChar(laterMark);
            i += 2;
            continue;
        }
        // Half an hour, without a number before it.
        if (const qsizetype n = oneOf(t, i, {"半小时", "半个小时", "半个钟头", "半钟头", "半个钟"})) {
            qsizetype end = i + n;
            const qsizetype after = oneOf(t, end, {"后", "以后", "之后", "过后"});
            out += after ? QChar(laterMark) : minutesMark(30);
            i = end + after;
            continue;
        }
        qsizetype length = 0;
        const std::optional<int> number = numberAt(t, i, &length);
        if (!number) {
            out += t[i++];
            continue;
        }
        qsizetype at = i + length;
        while (at < t.size() && t[at] == QLatin1Char(' '))
            ++at;
        const bool digits = t[i].isDigit();
        const auto after = [&](qsizetype end) { return oneOf(t, end, {"后", "以后", "之后", "过后"}); };
        std::optional<int> minutes;
        qsizetype unit = 0;
        if ((unit = oneOf(t, at, {"个半小时", "个半钟头", "个半钟"})))
            minutes = *number * 60 + 30;
        else if ((unit = oneOf(t, at, {"个小时", "小时", "个钟头", "钟头"})))
            minutes = *number * 60;
        else if ((unit = oneOf(t, at, {"刻钟"})))
            minutes = *number * 15;
        else if ((unit = oneOf(t, at, {"分钟"})) || (digits && (unit = oneOf(t, at, {"分"}))))
            minutes = *number;
        else if ((unit = oneOf(t, at, {"个钟"})) && out.right(3).contains(w("看")))
            minutes = *number * 60; // 睇一个钟: an hour
        else
            unit = 0;
        if (minutes) {
            const qsizetype later = after(at + unit);
            out += later ? QChar(laterMark) : minutesMark(*minutes);
            i = at + unit + later;
            continue;
        }
        // A time of day: 七点, 8点半, 晚上一点 (一点 alone is "a bit").
        if (at < t.size() && t[at] == QChar(0x70B9) /* 点 */ && *number <= 24) {
            qsizetype end = at + 1;
            const bool oClock = end < t.size() && QStringLiteral("钟半整多").contains(t[end]);
            const bool one = *number == 1 && !digits;
            const bool dayPart = out.size() >= 1 && out.back() == QChar(laterMark);
            if (!one || oClock || dayPart) {
                while (end < t.size() && (QStringLiteral("钟半整多").contains(t[end]) || t[end].isDigit()))
                    ++end;
                if (startsWith(t, end, "分"))
                    ++end;
                out += QChar(laterMark);
                i = end;
                continue;
            }
        }
        if (digits && at < t.size() && (t[at] == QLatin1Char(':') || t[at] == QChar(0xFF1A)) && at + 1 < t.size()
            && t[at + 1].isDigit() && *number <= 24) {
            qsizetype end = at + 1;
            while (end < t.size() && t[end].isDigit())
                ++end;
            out += QChar(laterMark);
            i = end;
            continue;
        }
        // 三天后, 两天以后: a day to come.
        if (at < t.size() && t[at] == QChar(0x5929) /* 天 */ && after(at + 1)) {
            out += QChar(laterMark);
            i = at + 1 + after(at + 1);
            continue;
        }
        if (at < t.size() && t[at] == QChar(0x53F7) /* 号 */ && *number >= 1 && *number <= 31) {
            out += QChar(laterMark);
            i = at + 1;
            continue;
        }
        // A count of questions: 十五道, 15 题, 二十个 (个 only where no thing follows it).
        if ((unit = oneOf(t, at, {"道题", "道", "个题", "题", "条题"}))) {
            out += countMark(*number);
            i = at + unit;
            continue;
        }
        if (at < t.size() && t[at] == QChar(0x4E2A) /* 个 */) {
            const qsizetype next = at + 1;
            const bool thingFollows = next < t.size() && t[next].script() == QChar::Script_Han
                && !QStringLiteral("了吧啊呀就的").contains(t[next]);
            // 一轮二十个, 题目改成5个; not 再来一个吧.
            const QString before = out.right(6);
            const bool ofQuestions = before.contains(w("题")) || before.contains(w("次")) || before.contains(w("轮"))
                || before.contains(w("回")) || before.contains(w("组"));
            if (!thingFollows && ofQuestions) {
                out += countMark(*number);
                i = next;
                continue;
            }
        }
        // A bare number after what it sets: 题量改成二十, 时间改成40.
        const QString before = out.right(8);
        if (hasAnyWord(before, {"题量", "数量", "题数", "道数", "数目", "个数"})) {
            out += countMark(*number);
            i += length;
            continue;
        }
        if (hasAnyWord(before, {"时间", "时长"}) && !(at < t.size() && t[at] == QChar(0x70B9))) {
            out += minutesMark(*number);
            i += length;
            continue;
        }
        out += t.mid(i, length);
        i += length;
    }
    return out;
}

Said saidIn(QStringView markedText)
{
    Said said;
    for (const QChar c : markedText) {
        const char16_t u = c.unicode();
        if (u == laterMark)
            said.later = true;
        else if (u >= countBase && u <= countBase + countMost)
            said.count = int(u - countBase);
        else if (u >= minutesBase && u <= minutesBase + minutesMost)
            said.minutes = int(u - minutesBase);
    }
    return said;
}

}
