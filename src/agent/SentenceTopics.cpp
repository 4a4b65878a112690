#include "SentenceTopics.h"

#include "PlannerWords.h"
#include "VerbReading.h"

#include <QStringView>
#include <initializer_list>

namespace SentenceTopics {

using SentenceReading::Subject;
using SentenceReading::Want;

namespace {

using PlannerWords::hasAny;
using PlannerWords::Words;
using VerbReading::Reading;
using namespace VerbReading;

// Turning the child lock itself off or away: asked back, never done on a guess.
const Words unlocking{"别锁", "不要锁", "不用锁", "解锁", "开锁", "锁打开", "锁关", "关锁", "取消锁", "锁取消", "去掉锁",
                      "锁去掉"};
// Two things joined by these share the verb: 把广告和时钟都关掉.
const Words joiners{"和", "跟", "与", "及", "还有", "连同"};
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
    {"一首", Topic::music},         {"几首", Topic::music},
    {"题", Topic::questions},       {"数学", Topic::questions},      {"口诀", Topic::questions},
    {"乘法", Topic::questions},     {"英语", Topic::questions},      {"单词", Topic::questions},
    {"成语", Topic::questions},     {"加减", Topic::questions},      {"状态", Topic::status},
    {"情况", Topic::status},        {"连上", Topic::status},         {"什么电视", Topic::status},
    {"装了什么", Topic::status},    {"装了哪些", Topic::status},     {"装了啥", Topic::status},
    {"查一下", Topic::status},      {"查查", Topic::status},         {"查下", Topic::status},
    {"检查", Topic::status},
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
    // 屏保用翻页时钟: the screensaver is to use it.
    const bool saverUses = saver && hasAny(w, {"屏保用", "屏保就用", "屏保改用", "屏保换用", "保护用"});
    if (!r.asks(on | install | change | play | doIt) && !saverUses)
        return nothingAsked(r);
    if (clock && saver)
        return Want::saverClock;
    if (saver)
        return Want::saverQuiz;
    // 屏幕上放个时钟: shown (opened where it is on the TV).
    return !r.asks(install) && r.asks(on | play) ? Want::clockShow : Want::clockInstall;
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
    // 不用关广告拦截: the refused off keeps it, whatever 拦截 reads as.
    if ((r.asks(keep) || (r.refused & removals)) && !r.asks(removals))
        return Want::kept;
    if (hasAny(w, {"拦", "屏蔽", "过滤", "去广告", "挡"})) {
        if (r.asks(removals) || r.noLongerWanted || r.stops(block | on) || (r.refusalAlone && !r.refused))
            return Want::adsOff;
        if (r.asks(block | on | install | change))
            return Want::adsOn;
    } else if (r.asks(removals | block) || r.noLongerWanted || (r.refused & (see | play | on))
               || (r.refusalAlone && !r.refused)) {
        // 不想看到广告, 不要让广告出来: the ads refused are the ads blocked.
        return Want::adsOn;
    }
    return nothingAsked(r);
}

}

bool isTopical(const QString &clause)
{
    return !runsOf(clause).isEmpty() || hasAny(clause, {"卸"});
}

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
        // QQ音乐, 酷狗: another app's music is none of the TV's songs.
        if (hasAny(w, {"qq", "酷狗", "网易云", "酷我", "咪咕", "喜马拉雅", "spotify"}))
            return Want::unclear;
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

bool isAnApp(const Scope &scope)
{
    return scope.topic == Topic::music || scope.topic == Topic::study
        || (scope.topic == Topic::screen && hasAny(scope.words, clockWords));
}

bool describesASaver(const Scope &scope)
{
    if (scope.topic == Topic::questions)
        return !namesASet(scope.words);
    return scope.topic == Topic::study
        && !hasAny(scope.words, {"装", "锁", "学习", "brevant", "软件", "应用", "app", "卸", "删", "打开"});
}

QString namesOnly(const QString &words)
{
    QString names;
    for (const Run &run : runsOf(words))
        names += words.mid(run.start, run.end - run.start);
    return names;
}

bool namesASaver(const QString &words)
{
    return hasAny(words, saverWords);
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

}
