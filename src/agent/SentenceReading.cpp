#include "SentenceReading.h"

#include "PlannerWords.h"
#include "SentenceParts.h"
#include "SpokenNumbers.h"
#include "VerbReading.h"

#include <QStringView>
#include <initializer_list>

namespace SentenceReading {

namespace {

using PlannerWords::hasAny;
using PlannerWords::Words;
using SentenceParts::Clause;
using VerbReading::Reading;

// Words that hold an off word, a verb or a keyword without meaning it: 开关
// turns nothing off, 别的歌 is still a song to play, 问题 asks for no
// questions, 放学 plays nothing.
const Words lookAlikes{"开关", "关于", "相关", "有关", "关系", "关心", "关注", "别的", "别人", "特别", "区别",
                       "分别", "不要紧", "不停", "问题", "分钟", "点钟", "钟头", "钟点", "放学", "放心", "放假",
                       "放宽", "开始", "开心", "好看", "难看", "听话", "听说", "答应", "出去", "出门", "收藏",
                       "不见", "看不出", "听不出"};
// Turning the child lock itself off or away: asked back, never done on a guess.
const Words unlocking{"别锁", "不要锁", "不用锁", "解锁", "开锁", "锁打开", "锁关", "关锁", "取消锁", "锁取消", "去掉锁",
                      "锁去掉"};
// Two things joined by these share the verb: 把广告和时钟都关掉.
const Words joiners{"和", "跟", "与", "及", "还有", "连同"};
// Another household's TV: a remark, not a request (隔壁家也装了那个时钟).
const Words othersTv{"隔壁", "邻居", "朋友家", "亲戚家", "同事家", "同学家"};

enum class Topic { ads, screen, music, questions, status, study };

struct Keyword {
    const char *word;
    Topic topic;
};

// The longest keyword at a place wins, so 做题屏保 is a screensaver and not a question.
const Keyword keywords[] = {
    {"广告", Topic::ads},           {"拦", Topic::ads},              {"屏蔽", Topic::ads},
    {"过滤", Topic::ads},           {"时钟", Topic::screen},         {"翻页", Topic::screen},
    {"钟", Topic::screen},          {"显示时间", Topic::screen},
    {"屏保", Topic::screen},        {"屏幕保护", Topic::screen},     {"做题屏保", Topic::screen},
    {"答题屏保", Topic::screen},    {"题目屏保", Topic::screen},     {"音乐", Topic::music},
    {"歌", Topic::music},           {"英语歌", Topic::music},        {"儿歌", Topic::music},
    {"题", Topic::questions},       {"数学", Topic::questions},      {"口诀", Topic::questions},
    {"乘法", Topic::questions},     {"英语", Topic::questions},      {"单词", Topic::questions},
    {"成语", Topic::questions},     {"加减", Topic::questions},      {"状态", Topic::status},
    {"情况", Topic::status},        {"连上", Topic::status},         {"什么电视", Topic::status},
    {"装了什么", Topic::status},    {"装了哪些", Topic::status},     {"装了啥", Topic::status},
    {"brevant", Topic::study},      {"学习锁", Topic::study},        {"学习软件", Topic::study},
    {"学习应用", Topic::study},     {"学习app", Topic::study},       {"做题软件", Topic::study},
    {"做题app", Topic::study},      {"答题软件", Topic::study},      {"儿童锁", Topic::study},
    {"童锁", Topic::study},
    // The child answering questions is what the lock does, not a new set of them.
    {"答题", Topic::study},         {"答完题", Topic::study},        {"做完题", Topic::study},
    {"做对题", Topic::study},       {"答对题", Topic::study},
};

const Words clockWords{"时钟", "翻页", "钟", "显示时间"};
const Words saverWords{"屏保", "屏幕保护"};
const Words appWords{"app", "软件", "应用"};

struct Run {
    qsizetype start;
    qsizetype end;
    Topic topic;
};

// The keywords of a clause, neighbours of one topic taken together
// (广告拦截, 把屏保换成翻页时钟).
QList<Run> runsOf(const QString &clause)
{
    static const QString firstLetters = [] {
        QString all;
        for (const Keyword &keyword : keywords)
            all += PlannerWords::word(keyword.word).front();
        return all;
    }();
    QList<Run> runs;
    for (qsizetype i = 0; i < clause.size();) {
        if (!firstLetters.contains(clause[i])) {
            ++i;
            continue;
        }
        const Keyword *hit = nullptr;
        qsizetype length = 0;
        for (const Keyword &keyword : keywords) {
            const QString &word = PlannerWords::word(keyword.word);
            if (word.size() > length && QStringView(clause).mid(i).startsWith(word)) {
                hit = &keyword;
                length = word.size();
            }
        }
        if (!hit) {
            ++i;
            continue;
        }
        if (!runs.isEmpty() && runs.last().topic == hit->topic)
            runs.last().end = i + length;
        else
            runs.append(Run{i, i + length, hit->topic});
        i += length;
    }
    return runs;
}

bool isTopical(const QString &clause)
{
    return !runsOf(clause).isEmpty() || hasAny(clause, {"卸"});
}

// One topic and the words that go with it.
struct Scope {
    Topic topic;
    QString words;
};

// Cuts a clause between its topics. The words between two topics go with the
// second when the first already has its verb in front (关掉广告|放首歌), else
// with the first, up to a refusal or 把 that opens the second (广告关掉|别放歌).
// Topics joined by 和 share the whole stretch.
QList<Scope> scopesOf(const QString &clause)
{
    const QList<Run> runs = runsOf(clause);
    QList<qsizetype> cuts{0};
    for (qsizetype r = 0; r + 1 < runs.size(); ++r) {
        const qsizetype from = runs[r].end;
        const QStringView between = QStringView(clause).mid(from, runs[r + 1].start - from);
        if (hasAny(between, joiners))
            continue;
        const QStringView before = QStringView(clause).mid(cuts.last(), runs[r].start - cuts.last());
        qsizetype cut = runs[r + 1].start;
        if (VerbReading::hasVerb(before)) {
            cut = from;
        } else {
            const qsizetype refusal = VerbReading::firstRefusal(between, 1);
            const qsizetype ba = between.indexOf(QChar(0x628A) /* 把 */, 1);
            const qsizetype opens = refusal < 0 ? ba : ba < 0 ? refusal : qMin(refusal, ba);
            if (opens > 0)
                cut = from + opens;
        }
        cuts << cut;
    }
    cuts << clause.size();
    QList<Scope> scopes;
    for (const Run &run : runs) {
        qsizetype segment = 0;
        while (run.start >= cuts[segment + 1])
            ++segment;
        scopes << Scope{run.topic, clause.mid(cuts[segment], cuts[segment + 1] - cuts[segment])};
    }
    return scopes;
}

using namespace VerbReading;

// Nothing asked of a thing: kept where the parent refused or kept something
// of it, else asked back.
Want nothingAsked(const Reading &r)
{
    return r.asks(keep) || r.refused || r.refusalAlone ? Want::kept : Want::unclear;
}

Want screenWant(const QString &w, const Reading &r)
{
    const bool clock = hasAny(w, clockWords);
    const bool saver = hasAny(w, saverWords);
    if (clock && (r.asks(gone | wipe) || (r.noLongerWanted && hasAny(w, appWords))))
        return Want::clockUninstall;
    if (r.asks(keep) && !r.asks(off))
        return Want::kept;
    if (clock && (r.asks(off) || r.noLongerWanted || r.stops(goingOn)))
        return Want::clockHide;
    if (saver && (r.asks(removals) || r.noLongerWanted || r.stops(goingOn)))
        return Want::saverOff;
    if (!r.asks(on | install | change | play | doIt))
        return nothingAsked(r);
    if (clock && saver)
        return Want::saverClock;
    if (saver)
        return Want::saverQuiz;
    return !r.asks(install) && r.asks(on) ? Want::clockShow : Want::clockInstall;
}

Want studyWant(const QString &w, const Reading &r)
{
    if (unlocks(w))
        return Want::studyUnlockAsked;
    if (r.asks(gone | wipe) || r.noLongerWanted)
        return Want::studyUninstall;
    if (r.asks(keep))
        return Want::kept;
    if (!r.asks(install) && r.asks(on))
        return Want::studyOpen;
    if (r.asks(off))
        return Want::studyUnlockAsked;
    if (r.asks(install))
        return Want::studyInstall;
    return nothingAsked(r);
}

Want adsWant(const QString &w, const Reading &r)
{
    // Any off said of the ads themselves means blocking them; only the
    // blocker named (去广告 is its name in the window) with an off word,
    // or asking for the ads back, lets them through.
    if (hasAny(w, {"恢复广告", "广告恢复"}))
        return Want::adsOff;
    if (r.asks(keep) && !r.asks(removals))
        return Want::kept;
    if (hasAny(w, {"拦", "屏蔽", "过滤", "去广告", "挡"})) {
        if (r.asks(removals) || r.noLongerWanted || r.stops(block | on) || (r.refusalAlone && !r.refused))
            return Want::adsOff;
        if (r.asks(block | on | install | change))
            return Want::adsOn;
    } else if (r.asks(removals | block) || r.noLongerWanted || r.stops(see | play | on)
               || (r.refusalAlone && !r.refused)) {
        return Want::adsOn;
    }
    return nothingAsked(r);
}

Want wantOf(const Scope &scope)
{
    const QString &w = scope.words;
    const Reading r = VerbReading::read(w);
    switch (scope.topic) {
    case Topic::ads:
        return adsWant(w, r);
    case Topic::screen:
        return screenWant(w, r);
    case Topic::music:
        // 歌都不要了: the songs themselves (clearing asks first).
        if (r.asks(gone | wipe) || (r.noLongerWanted && hasAny(w, {"都", "全", "那些"})))
            return Want::musicClear;
        if (r.asks(keep) && !r.asks(off))
            return Want::kept;
        if (r.asks(off) || r.noLongerWanted || r.stops(goingOn))
            return Want::musicStop;
        if (!r.asks(play | on | change | install | doIt))
            return nothingAsked(r);
        // 放音乐的软件: the app named is the one to install.
        return r.asks(install) || hasAny(w, appWords) ? Want::musicInstall : Want::musicPlay;
    case Topic::questions:
        // 做题那个 app: the study app, not a set of questions.
        if (hasAny(w, appWords))
            return studyWant(w, r);
        if (r.asks(removals) || r.noLongerWanted || r.stops(goingOn))
            return Want::questionsNot;
        return r.asks(change | doIt | on | install | play) ? Want::questions : nothingAsked(r);
    case Topic::status:
        return Want::status;
    case Topic::study:
        return studyWant(w, r);
    }
    return Want::status;
}

Subject subjectOf(Want want, const Scope *scope)
{
    switch (want) {
    case Want::adsOn:
    case Want::adsOff:
        return Subject::ads;
    case Want::clockInstall:
    case Want::clockShow:
    case Want::clockHide:
    case Want::clockUninstall:
        return Subject::clock;
    case Want::saverQuiz:
    case Want::saverClock:
    case Want::saverOff:
        return Subject::saver;
    case Want::musicPlay:
    case Want::musicStop:
    case Want::musicClear:
    case Want::musicInstall:
        return Subject::music;
    case Want::questions:
    case Want::questionsNot:
        return Subject::questions;
    case Want::studyInstall:
    case Want::studyOpen:
    case Want::studyUninstall:
    case Want::studyUnlockAsked:
        return Subject::study;
    case Want::status:
    case Want::whatCanBeDone:
        return Subject::status;
    case Want::kept:
    case Want::unclear:
    case Want::cannot:
        break;
    }
    if (!scope)
        return Subject::other;
    switch (scope->topic) {
    case Topic::ads: return Subject::ads;
    case Topic::screen: return hasAny(scope->words, saverWords) ? Subject::saver : Subject::clock;
    case Topic::music: return Subject::music;
    case Topic::questions: return hasAny(scope->words, appWords) ? Subject::study : Subject::questions;
    case Topic::status: return Subject::status;
    case Topic::study: return Subject::study;
    }
    return Subject::other;
}

Intent intentOf(const Scope &scope, bool first, const QString &words)
{
    const Want want = wantOf(scope);
    return Intent{want, subjectOf(want, &scope), first, false, words, {}, {}, Cannot::none};
}

Intent plainIntent(Want want, bool first, const QString &words)
{
    return Intent{want, subjectOf(want, nullptr), first, false, words, {}, {}, Cannot::none};
}

// Whether a removal said alone (…，卸载了) can be of this topic: an app's.
bool isAnApp(const Scope &scope)
{
    return scope.topic == Topic::music || scope.topic == Topic::study
        || (scope.topic == Topic::screen && hasAny(scope.words, clockWords));
}

// 屏保换成答题的, 把屏保设成做题的那种: the questions say which screensaver.
bool describesASaver(const Scope &scope)
{
    if (scope.topic == Topic::questions)
        return !namesASet(scope.words);
    return scope.topic == Topic::study
        && !hasAny(scope.words, {"装", "锁", "学习", "brevant", "软件", "应用", "app", "卸", "删", "打开"});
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
    return Cannot::none;
}

// A clause that only says when (明天早上, 等会儿吃完饭再…, 下午放学回来之前):
// what follows it is asked for then.
bool saysWhen(const Clause &clause)
{
    if (!SpokenNumbers::saidIn(clause.text).later || isTopical(clause.text))
        return false;
    return clause.endedByAgain || VerbReading::otherWords(clause.text) <= 1
        || QStringView(clause.text).trimmed().endsWith(PlannerWords::word("前"))
        || QStringView(clause.text).trimmed().endsWith(PlannerWords::word("后"))
        || QStringView(clause.text).trimmed().endsWith(PlannerWords::word("时候"));
}

// The numbers a part says of the questions: a count said with a verb or
// per round (每次15题, 改成八道), minutes said of watching (看半小时); not a
// count complained of (十五道一轮太多了) nor time already watched (看了四十分钟).
SpokenNumbers::Said numbersOf(const QString &part)
{
    SpokenNumbers::Said said = SpokenNumbers::saidIn(part);
    if (hasAny(part, {"太多", "太少", "太久", "太长", "太短", "太难", "太简单", "看了", "玩了"})) {
        said.count.reset();
        said.minutes.reset();
    }
    const bool perRound = hasAny(part, {"每", "次", "轮", "回", "组"}) || VerbReading::hasVerb(part);
    if (!perRound)
        said.count.reset();
    if (!hasAny(part, {"看", "玩", "时间", "时长", "题", "做对", "答对", "做完"}))
        said.minutes.reset();
    return said;
}

// One intent per subject: a later wording of the same thing corrects the
// earlier one (放首歌，算了别放了), except that questions asked for win over
// questions refused (不要成语了，换成英语), a request over a refusal of
// something else of it (关掉时钟，别卸), and installing the player over playing.
QList<Intent> oncePerSubject(const QList<Intent> &intents)
{
    QList<Intent> kept;
    for (const Intent &next : intents) {
        Intent *same = nullptr;
        for (Intent &k : kept)
            if (k.subject == next.subject && next.subject != Subject::other)
                same = &k;
        if (!same) {
            kept << next;
            continue;
        }
        const bool first = same->first || next.first;
        if (next.want == Want::unclear || (next.want == Want::kept && same->want != Want::kept && same->want != Want::unclear)
            || (next.want == Want::questionsNot && same->want == Want::questions)
            || (next.want == Want::musicPlay && same->want == Want::musicInstall)) {
            same->first = first;
            continue;
        }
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

bool namesASet(const QString &words)
{
    return hasAny(words, {"加减", "加法", "减法", "乘法", "口诀", "英语", "单词", "成语", "数学", "算术", "以内"});
}

QString questionPreset(const QString &words)
{
    struct Set {
        const char *word;
        const char *preset;
    };
    static const Set sets[] = {{"加减", "math100"},        {"加法", "math100"},        {"减法", "math100"},
                               {"数学", "math100"},        {"算术", "math100"},        {"以内", "math100"},
                               {"乘法", "multiplication"}, {"口诀", "multiplication"}, {"英语", "english"},
                               {"单词", "english"},        {"成语", "idioms"}};
    // The set named last: 乘法太难了，换回加减法.
    qsizetype last = -1;
    QString preset = QStringLiteral("math100");
    for (const Set &set : sets) {
        const qsizetype at = words.lastIndexOf(PlannerWords::word(set.word));
        if (at > last) {
            last = at;
            preset = QString::fromLatin1(set.preset);
        }
    }
    return preset;
}

bool unlocks(const QString &words)
{
    // 学习锁 is the app's name: 把学习锁打开 opens it.
    QString lockNamed = words;
    lockNamed.replace(PlannerWords::word("学习锁"), QStringLiteral("brevant"));
    return hasAny(lockNamed, unlocking);
}

// The planner's own words that a pinyin keyboard may mistype: the keywords
// and verbs of two characters or more, and the single-character ones in the
// phrases they come in (首歌, 做题). Phrases that sound like everyday words
// (放个 for 放歌, 听个 for 听歌) are left out.
const QStringList &slipVocabulary()
{
    static const QStringList words = [] {
        QStringList all;
        for (const Keyword &keyword : keywords)
            if (PlannerWords::word(keyword.word).size() >= 2)
                all << PlannerWords::word(keyword.word);
        for (const char *word : {"卸载", "卸掉", "删掉", "删除", "清空", "清掉", "关掉", "关闭", "打开", "取消", "去掉",
                                 "拦截", "暂停", "播放", "首歌", "歌曲", "出题", "做题", "换题", "题目"})
            all << PlannerWords::word(word);
        return all;
    }();
    return words;
}

QList<Intent> intentsOf(const QString &s)
{
    // A clause without a topic finishes the one before it when that one has
    // no verb yet (音乐，关掉吧); clauses without a topic in a row are read
    // together (算了，不放了). A clause that only says when makes the next wait.
    struct Part {
        QString text;
        bool topical;
        bool questionMark;
        bool later;
        SpokenNumbers::Said said; // the numbers of its clauses, each read in its own
    };
    const auto add = [](SpokenNumbers::Said &to, const SpokenNumbers::Said &more) {
        to.count = more.count ? more.count : to.count;
        to.minutes = more.minutes ? more.minutes : to.minutes;
        to.later = to.later || more.later;
    };
    QList<Part> parts;
    bool waiting = false;
    for (const Clause &clause : SentenceParts::clausesOf(s)) {
        const bool topical = isTopical(clause.text);
        if (saysWhen(clause)) {
            waiting = true;
            continue;
        }
        const SpokenNumbers::Said said = numbersOf(clause.text);
        if (!topical && !parts.isEmpty() && (!parts.last().topical || !VerbReading::hasVerb(parts.last().text))) {
            parts.last().text += clause.text;
            parts.last().questionMark = parts.last().questionMark || clause.questionMark;
            add(parts.last().said, said);
            continue;
        }
        parts << Part{clause.text, topical, clause.questionMark, waiting, said};
        waiting = false;
    }

    QList<Intent> intents;
    std::optional<Scope> lastScope;
    for (const Part &part : parts) {
        const qsizetype from = intents.size();
        const bool first = part.text.contains(QChar(0x5148) /* 先 */);
        const bool asks = SentenceParts::asksHowThingsAre(part.text, part.questionMark);
        const Cannot cannot = asks ? Cannot::none : cannotIn(part.text);
        const QList<Scope> scopes = scopesOf(part.text);
        if (cannot != Cannot::none) {
            Intent i = plainIntent(Want::cannot, first, part.text);
            i.cannot = cannot;
            intents << i;
        } else if (hasAny(part.text, othersTv) && !hasAny(part.text, {"帮我", "给我", "也给", "我家", "我们家"})) {
            // Someone else's TV: nothing asked.
        } else if (!part.topical) {
            if (SentenceParts::asksWhatCanBeDone(part.text))
                intents << plainIntent(Want::whatCanBeDone, first, part.text);
            else if (asks)
                intents << plainIntent(Want::status, first, part.text);
            // A verb alone, or a correction (…，删掉 / 放首歌，算了别放了),
            // speaks of the topic before it; a clause of its own does not
            // (…，孩子早上老是磨蹭不看时间).
            else if (lastScope && (VerbReading::hasVerb(part.text) || hasAny(part.text, {"算了", "不对"}))
                     && (VerbReading::otherWords(part.text) <= 2 || part.text.contains(QChar(0x5B83) /* 它 */)))
                intents << intentOf(Scope{lastScope->topic, lastScope->words + part.text}, first, part.text);
        } else if (asks) {
            // A question about a thing changes nothing: 屏保开了吗, 有没有拦广告.
            intents << plainIntent(Want::status, first, part.text);
        } else {
            if (scopes.isEmpty()) {
                // Only a removal: of the app just named, else of the child lock.
                const Topic topic = lastScope && isAnApp(*lastScope) ? lastScope->topic : Topic::study;
                const QString before = lastScope && isAnApp(*lastScope) ? lastScope->words : QString();
                intents << intentOf(Scope{topic, before + part.text}, first, part.text);
            }
            const bool saverSaid = hasAny(part.text, saverWords);
            for (const Scope &scope : scopes)
                if (!(saverSaid && describesASaver(scope)))
                    intents << intentOf(scope, first, scope.words);
        }
        if (!scopes.isEmpty())
            lastScope = scopes.last();

        // The part's numbers go with its questions, or ask for only them.
        const SpokenNumbers::Said said = asks ? SpokenNumbers::Said{} : part.said;
        if (cannot == Cannot::none && (said.count || said.minutes)) {
            bool taken = false;
            for (qsizetype i = from; i < intents.size(); ++i) {
                Intent &intent = intents[i];
                if (intent.subject != Subject::questions || intent.want == Want::questionsNot)
                    continue;
                if (intent.want != Want::questions) {
                    intent.want = Want::questions;
                    intent.words.clear(); // the kind refused or kept: only the numbers change
                }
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
        const bool later = part.later || part.said.later;
        for (qsizetype i = from; i < intents.size(); ++i)
            intents[i].later = later && intents[i].want != Want::status;
    }
    joinClockAndSaver(intents);
    return oncePerSubject(intents);
}

}
