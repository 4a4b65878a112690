#include "SentenceReading.h"

#include "PlannerWords.h"
#include "SentenceParts.h"
#include "SentenceTopics.h"
#include "SpokenNumbers.h"
#include "VerbReading.h"

#include <QStringView>
#include <initializer_list>

namespace SentenceReading {

namespace {

using PlannerWords::hasAny;
using PlannerWords::Words;
using SentenceParts::Clause;
using SentenceTopics::Scope;
using SentenceTopics::Topic;
using namespace SentenceTopics;

// Words that hold an off word, a verb or a keyword without meaning it: 开关
// turns nothing off, 别的歌 is still a song to play, 问题 asks for no
// questions, 放学 plays nothing.
const Words lookAlikes{"开关", "关于", "相关", "有关", "关系", "关心", "关注", "别的", "别人", "特别", "区别",
                       "分别", "不要紧", "不停", "问题", "分钟", "点钟", "钟头", "钟点", "放学", "放心", "放假",
                       "放宽", "开始", "开心", "不好看", "好看", "难看", "不好听", "好听", "难听", "动听", "听话",
                       "听说", "答应", "出去", "出门", "收藏", "清楚", "清晰", "不见", "看不出", "听不出", "播放器",
                       // Refusals that refuse nothing: 别忘了装学习锁 asks for it.
                       "别忘了", "别忘记", "不要忘了", "不要忘记", "千万别忘", "不客气", "别客气", "别着急", "别急",
                       "不好意思", "不得不"};
// Between clauses read together: a refusal ends with its clause.
const QChar clauseBreak(0xFF0C); // ，
const Words complaints{"太多", "太少", "太久", "太长", "太短", "太难", "太简单"};
// Another household's TV: a remark, not a request (隔壁家也装了那个时钟).
const Words othersTv{"隔壁", "邻居", "朋友家", "亲戚家", "同事家", "同学家"};

Intent intentOf(const Scope &scope, bool first, const QString &words)
{
    const Want want = wantOf(scope);
    return Intent{want, subjectOf(want, &scope), first, false, words, {}, {}, Cannot::none};
}

Intent plainIntent(Want want, bool first, const QString &words)
{
    return Intent{want, subjectOf(want, nullptr), first, false, words, {}, {}, Cannot::none};
}

Cannot cannotIn(const QString &words)
{
    if (hasAny(words, {"音量", "声音", "大声", "小声", "静音"}))
        return Cannot::volume;
    if (hasAny(words, {"亮度", "太亮", "太暗", "调暗", "调亮", "暗一点", "亮一点", "暗点", "亮点"}))
        return Cannot::brightness;
    if (hasAny(words, {"频道", "换台", "换个台", "哪个台", "转台", "cctv", "中央"}))
        return Cannot::channel;
    if (hasAny(words, {"密码"}))
        return Cannot::password;
    if (hasAny(words, {"关机", "开机", "自动关", "待机"}))
        return Cannot::power;
    // 时钟显示大一点 (but 放个大点的时钟 asks for the clock).
    for (const char *size : {"大一点", "小一点", "大点", "小点", "调大", "调小", "放大", "缩小"}) {
        const qsizetype at = words.indexOf(PlannerWords::word(size));
        if (at >= 0 && !words.mid(at + PlannerWords::word(size).size()).startsWith(QChar(0x7684) /* 的 */))
            return Cannot::size;
    }
    return Cannot::none;
}

// A clause that only says when (明天早上, 等会儿吃完饭再…, 下午放学回来之前):
// what follows it is asked for then.
bool saysWhen(const Clause &clause)
{
    if (isTopical(clause.text))
        return false;
    const QStringView text = QStringView(clause.text).trimmed();
    bool untilThen = false;
    for (const char *end : {"前", "后", "时候", "完"})
        untilThen = untilThen || text.endsWith(PlannerWords::word(end));
    if (SpokenNumbers::saidIn(text).later) {
        // Only the time (明天早上, 今晚八点吧), not a clause of its own (我三点要开会).
        static const QString small = QString::fromUtf8("的了吧啊呀就再先到那这个时候");
        int other = 0;
        for (const QChar c : text)
            other += c.script() == QChar::Script_Han && !small.contains(c);
        return clause.endedByAgain || untilThen || other <= 1;
    }
    // 等孩子回来再…, 吃完饭再…: waiting for something first.
    return (text.startsWith(QChar(0x7B49) /* 等 */) || untilThen || text.contains(QChar(0x5B8C) /* 完 */))
        && clause.endedByAgain;
}

// 要是把时钟卸了, 万一删了歌: what would happen if, not an order.
bool isCondition(const QString &clause)
{
    const QStringView text = QStringView(clause).trimmed();
    for (const char *word : {"要是", "如果", "万一", "假如", "一旦", "假设"})
        if (text.startsWith(PlannerWords::word(word)))
            return true;
    return false;
}

// 我还要听, 孩子要看: someone's wish or doing, said as the reason for the
// clause before it, not a further order (把它…, 给它… still are).
bool givesAReason(const QString &clause)
{
    const QString text = clause.trimmed();
    for (const char *who : {"我", "他", "她", "孩子", "宝宝", "娃", "小孩"})
        if (text.startsWith(PlannerWords::word(who)))
            return !hasAny(text, {"把", "给它", "它"});
    return false;
}

// 孩子老是偷偷听歌, 他又把屏保关了, 我老公把学习锁卸了: what someone else
// does or did, not an order (帮我…, 给我… still are).
bool aboutSomeoneElse(const QString &clause)
{
    static const Words people{"孩子", "小孩", "宝宝", "娃", "他", "她", "儿子", "女儿", "孙子", "孙女", "老公",
                              "老婆", "爸爸", "妈妈", "爷爷", "奶奶", "外公", "外婆", "姥姥", "姥爷", "老人",
                              "我老公", "我老婆", "我妈", "我爸", "我家孩子", "家里人"};
    const QString text = clause.trimmed();
    bool someone = false;
    for (const char *who : people)
        someone = someone || text.startsWith(PlannerWords::word(who));
    return someone && !hasAny(text, {"帮我", "给我", "帮忙", "麻烦", "请", "你"});
}

// Whether a removal said without a thing of the planner's names some other
// app (把爱奇艺卸了, 把youtube删了) rather than "that app" (把那个应用卸载了).
bool namesAnotherApp(const QString &clause)
{
    QString rest = clause;
    for (const char *generic : {"那个", "这个", "应用", "软件", "程序", "app", "电视上", "电视", "一下"})
        rest.remove(PlannerWords::word(generic));
    for (const QChar c : rest)
        if (c.isLetter() && c.script() == QChar::Script_Latin)
            return true;
    return VerbReading::otherWords(rest) > 0;
}

// The numbers a part says of the questions: a count said with a verb or
// per round (每次15题, 改成八道), minutes said of watching (看半小时); not a
// count complained of (十五道一轮太多了) nor time already watched (看了四十分钟).
SpokenNumbers::Said numbersOf(const QString &part, const QString &around)
{
    SpokenNumbers::Said said = SpokenNumbers::saidIn(part);
    if (hasAny(part, complaints) || hasAny(part, {"看了", "玩了"})) {
        said.count.reset();
        said.minutes.reset();
    }
    // 孩子每天看两个小时电视 says how it is, not what to set.
    for (const char *who : {"我", "他", "她", "孩子", "宝宝", "娃", "小孩"})
        if (part.trimmed().startsWith(PlannerWords::word(who))
            && !hasAny(part, {"能", "可以", "让", "给", "只", "最多", "就", "改", "换", "设", "调"}))
            return SpokenNumbers::Said{{}, {}, said.later};
    // 孩子还能做两道题 says how it is, not what to set.
    const bool perRound = hasAny(part, {"每", "次", "轮", "回", "组", "改", "换", "设", "调", "变", "出", "来", "就行",
                                        "就好", "就够", "吧", "先", "才"});
    if (!perRound)
        said.count.reset();
    // Minutes of watching, said here or in the clauses around (半小时太短了，改成一小时).
    if (!hasAny(around, {"看", "玩", "时间", "时长", "题", "做对", "答对", "做完", "太短", "太长", "太久", "延长", "缩短"}))
        said.minutes.reset();
    return said;
}

// A clause without a topic finishes the one before it when that one has no
// verb yet (音乐，关掉吧); clauses without a topic in a row are read together
// (算了，不放了). A clause that only says when makes the next wait.
struct Part {
    QString text;
    bool topical;
    bool questionMark;
    bool later;
    SpokenNumbers::Said said; // the numbers of its clauses, each read in its own
};

QList<Part> partsOf(const QString &s)
{
    QList<Part> parts;
    bool waiting = false;
    for (const Clause &clause : SentenceParts::clausesOf(s)) {
        const bool topical = isTopical(clause.text);
        if (saysWhen(clause)) {
            waiting = true;
            continue;
        }
        const bool joins =
            !topical && !parts.isEmpty() && (!parts.last().topical || !VerbReading::hasVerb(parts.last().text));
        const SpokenNumbers::Said said = numbersOf(clause.text, joins ? parts.last().text + clause.text : clause.text);
        if (!joins) {
            parts << Part{clause.text, topical, clause.questionMark, waiting, said};
            waiting = false;
            continue;
        }
        Part &last = parts.last();
        last.text += clause.text;
        last.questionMark = last.questionMark || clause.questionMark;
        last.said.count = said.count ? said.count : last.said.count;
        last.said.minutes = said.minutes ? said.minutes : last.said.minutes;
        last.said.later = last.said.later || said.later;
        // …，太多了: the numbers before were complained of.
        if (hasAny(clause.text, complaints) && !VerbReading::hasVerb(clause.text)) {
            last.said.count.reset();
            last.said.minutes.reset();
        }
    }
    return parts;
}

// A part's numbers go with its questions (the kind refused or kept: only the
// numbers change), or ask for only them.
void addNumbers(QList<Intent> &intents, qsizetype from, const SpokenNumbers::Said &said, bool first)
{
    if (!said.count && !said.minutes)
        return;
    bool taken = false;
    for (qsizetype i = from; i < intents.size(); ++i) {
        Intent &intent = intents[i];
        if (intent.subject != Subject::questions || intent.want == Want::questionsNot)
            continue;
        if (intent.want == Want::kept)
            intent.words.clear();
        intent.want = Want::questions;
        intent.count = said.count;
        intent.minutes = said.minutes;
        taken = true;
    }
    if (!taken) {
        Intent numbers = plainIntent(Want::questions, first, QString());
        numbers.count = said.count;
        numbers.minutes = said.minutes;
        intents << numbers;
    }
}

// One intent per subject: a later wording of the same thing corrects the
// earlier one (放首歌，算了别放了), except that questions asked for win over
// questions refused (不要成语了，换成英语), a request over a refusal of
// something else of it (关掉时钟，别卸), and installing the player over playing.
QList<Intent> oncePerSubject(const QList<Intent> &intents)
{
    QList<Intent> kept;
    for (Intent next : intents) {
        Intent *same = nullptr;
        for (Intent &k : kept)
            if (k.subject == next.subject && next.subject != Subject::other)
                same = &k;
        if (!same) {
            kept << next;
            continue;
        }
        const bool first = same->first || next.first;
        const bool sameKept = same->want == Want::kept || same->want == Want::unclear;
        if (next.want == Want::unclear || (next.want == Want::kept && !sameKept)
            || (next.want == Want::questionsNot && same->want == Want::questions)
            || (next.want == Want::musicPlay && same->want == Want::musicInstall)) {
            same->first = first;
            continue;
        }
        // 孩子要考成语，题目改一下: the set named before, not complained of.
        if (next.want == Want::questions && same->want == Want::unclear && !namesASet(next.words)
            && !hasAny(same->words, complaints))
            next.words = same->words + QLatin1Char(' ') + next.words;
        if (next.want == Want::questions && same->want == Want::questions) {
            same->words += QLatin1Char(' ') + next.words;
            same->count = next.count ? next.count : same->count;
            same->minutes = next.minutes ? next.minutes : same->minutes;
            same->later = same->later || next.later;
        } else {
            *same = next;
        }
        same->first = first;
    }
    // A thing named with no wish says nothing where something else was asked.
    QList<Intent> asked;
    for (const Intent &i : kept)
        if (i.want != Want::unclear)
            asked << i;
    return asked.isEmpty() ? kept : asked;
}

// The clock and a screensaver said in two parts of one sentence mean the
// clock screensaver: 装个时钟，设成屏保 / 关掉屏保，换成时钟.
void joinClockAndSaver(QList<Intent> &intents)
{
    const auto any = [&](auto test) {
        for (const Intent &i : intents)
            if (test(i))
                return true;
        return false;
    };
    const bool clockWanted =
        any([](const Intent &i) { return i.want == Want::clockInstall || i.want == Want::clockShow; });
    const bool saverSaid = any([](const Intent &i) { return i.subject == Subject::saver; });
    for (Intent &i : intents) {
        if (i.want == Want::saverQuiz && clockWanted && !hasAny(i.words, {"做题", "答题", "题目"})) {
            i.want = Want::saverClock;
        } else if ((i.want == Want::clockInstall || i.want == Want::clockShow) && saverSaid
                   && hasAny(i.words, {"换", "改", "设"})) {
            i.want = Want::saverClock;
            i.subject = Subject::saver;
        }
    }
}

}

QString withoutLookAlikes(QString s)
{
    for (const char *word : lookAlikes) {
        const QString &w = PlannerWords::word(word);
        s.replace(w, QString(w.size(), QLatin1Char(' ')));
    }
    return s;
}

QList<Intent> intentsOf(const QString &s)
{
    QList<Intent> intents;
    std::optional<Scope> lastScope;
    for (const Part &part : partsOf(s)) {
        const qsizetype from = intents.size();
        const bool first = part.text.contains(QChar(0x5148) /* 先 */);
        const bool asks = SentenceParts::asksHowThingsAre(part.text, part.questionMark);
        const Cannot cannot = asks ? Cannot::none : cannotIn(part.text);
        const bool later = part.later || part.said.later;
        const QList<Scope> scopes = scopesOf(part.text);
        if (cannot != Cannot::none) {
            Intent i = plainIntent(Want::cannot, first, part.text);
            i.cannot = cannot;
            intents << i;
        } else if ((hasAny(part.text, othersTv) && !hasAny(part.text, {"帮我", "给我", "也给", "我家", "我们家"}))
                   || (part.topical && !asks && !later && aboutSomeoneElse(part.text)) || isCondition(part.text)) {
            // Someone else's TV, what someone else does, or what would happen
            // if (要是卸了，就…): nothing asked of this TV.
            for (const Scope &scope : scopes) {
                intents << plainIntent(Want::unclear, first, scope.words);
                intents.last().subject = subjectOf(Want::unclear, &scope);
            }
        } else if (!part.topical) {
            if (SentenceParts::asksWhatCanBeDone(part.text))
                intents << plainIntent(Want::whatCanBeDone, first, part.text);
            else if (asks)
                intents << plainIntent(Want::status, first, part.text);
            // A verb alone, or a correction (…，删掉 / 放首歌，算了别放了),
            // speaks of the topic before it; a clause of its own does not
            // (…，孩子早上老是磨蹭不看时间).
            else if (lastScope && (VerbReading::hasVerb(part.text) || hasAny(part.text, {"算了", "不对"}))
                     && (VerbReading::otherWords(part.text) <= 2 || part.text.contains(QChar(0x5B83) /* 它 */))
                     && !givesAReason(part.text))
                intents << intentOf(Scope{lastScope->topic, lastScope->words + clauseBreak + part.text}, first,
                                    part.text);
        } else if (asks) {
            // A question about a thing changes nothing: 屏保开了吗, 有没有拦广告.
            intents << plainIntent(Want::status, first, part.text);
        } else {
            if (scopes.isEmpty() && !(lastScope && isAnApp(*lastScope)) && namesAnotherApp(part.text)) {
                // 把爱奇艺卸了: an app the planner does not know is never taken for Brevant.
                intents << plainIntent(Want::unclear, first, part.text);
            } else if (scopes.isEmpty()) {
                // Only a removal: of the app just named, else of the child lock.
                const Topic topic = lastScope && isAnApp(*lastScope) ? lastScope->topic : Topic::study;
                const QString before = lastScope && isAnApp(*lastScope) ? lastScope->words : QString();
                intents << intentOf(Scope{topic, before + clauseBreak + part.text}, first, part.text);
            }
            const bool saverSaid = SentenceTopics::namesASaver(part.text);
            for (const Scope &scope : scopes)
                if (!(saverSaid && describesASaver(scope)))
                    intents << intentOf(scope, first, scope.words);
        }
        // After what someone else did, a further clause speaks of the thing, not of their verbs.
        if (!scopes.isEmpty() && !later && aboutSomeoneElse(part.text))
            lastScope = Scope{scopes.last().topic, namesOnly(scopes.last().words)};
        else if (!scopes.isEmpty())
            lastScope = scopes.last();

        if (!asks && cannot == Cannot::none)
            addNumbers(intents, from, part.said, first);
        for (qsizetype i = from; i < intents.size(); ++i)
            intents[i].later = later && intents[i].want != Want::status;
    }
    joinClockAndSaver(intents);
    return oncePerSubject(intents);
}

}
