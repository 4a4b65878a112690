#include "LocalPlanner.h"

#include "InputSlips.h"
#include "PlannerWords.h"
#include "SentenceParts.h"
#include "core/TextUtil.h"

#include <QList>
#include <QStringList>
#include <QStringView>
#include <initializer_list>

namespace LocalPlanner {

namespace {

using PlannerWords::hasAny;
using PlannerWords::Words;
using SentenceParts::Clause;

// Words that hold an off word or a keyword without meaning it: 开关 turns
// nothing off, 别的歌 is still a song to play, 问题 asks for no questions.
const Words lookAlikes{"开关", "关于", "相关", "有关", "关系", "关心", "关注", "别的", "别人", "特别", "区别",
                       "分别", "不要紧", "不停", "问题", "分钟", "点钟", "钟头", "钟点"};
// Turning something off, and refusing it.
const Words turnOff{"关", "停", "取消", "去掉", "拿掉", "拿走", "拿下", "撤"};
const Words refuse{"别", "不要", "不想", "不用", "不需要", "甭", "不听", "不看", "不放"};
// A refused off: keep it on.
const Words keepOn{"别关", "不要关", "不用关", "别停", "不要停", "不用停", "别取消", "不要取消"};
const Words otherVerbs{"放", "开", "装", "显示", "换", "改", "设", "来", "听", "播", "出", "查", "看", "删", "清", "卸",
                       "恢复", "启动"};
const Words removal{"卸"};
const Words wipe{"删", "清空", "清掉", "清除", "清理"};
// Something no longer wanted at all: its removal, or off.
const Words noLongerWanted{"不要了", "不用了", "不需要了", "不想要了", "用不着了"};
const Words opening{"打开", "启动", "开一下", "开开", "点开", "进入", "运行"};
// Turning the child lock itself off or away: asked back, never done on a guess.
const Words unlocking{"别锁", "不要锁", "不用锁", "解锁", "开锁", "锁打开", "锁关", "关锁", "取消锁", "锁取消", "去掉锁",
                      "锁去掉"};
// Two things joined by these share the verb: 把广告和时钟都关掉.
const Words joiners{"和", "跟", "与", "及", "还有", "连同"};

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
    {"歌", Topic::music},           {"题", Topic::questions},        {"数学", Topic::questions},
    {"口诀", Topic::questions},     {"乘法", Topic::questions},      {"英语", Topic::questions},
    {"单词", Topic::questions},     {"成语", Topic::questions},      {"加减", Topic::questions},
    {"状态", Topic::status},        {"情况", Topic::status},         {"连上", Topic::status},
    {"什么电视", Topic::status},    {"装了什么", Topic::status},     {"装了哪些", Topic::status},
    {"装了啥", Topic::status},      {"brevant", Topic::study},       {"学习锁", Topic::study},
    {"学习软件", Topic::study},     {"学习应用", Topic::study},      {"学习app", Topic::study},
    {"做题软件", Topic::study},     {"做题app", Topic::study},       {"答题软件", Topic::study},
    {"儿童锁", Topic::study},       {"童锁", Topic::study},
    // The child answering questions is what the lock does, not a new set of them.
    {"答题", Topic::study},         {"答完题", Topic::study},        {"做完题", Topic::study},
    {"做对题", Topic::study},       {"答对题", Topic::study},
};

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

enum class Want {
    adsOn,
    adsOff,
    clockInstall,
    clockShow, // opened where it is on the TV, else installed
    clockHide,
    clockUninstall,
    saverQuiz,
    saverClock,
    saverOff,
    musicPlay,
    musicStop,
    musicClear,
    musicInstall,
    questions,
    questionsNot, // questions refused: no action, the parent is asked what they mean
    studyInstall,
    studyOpen,
    studyUninstall,
    studyUnlockAsked, // the lock turned off: asked back
    status,
    whatCanBeDone,
};

enum class Subject { ads, clock, saver, music, questions, study, status };

Subject subjectOf(Want want)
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
    }
    return Subject::status;
}

const QString &utf8(const char *text)
{
    return PlannerWords::word(text);
}

// Where the first of the words starts at or after `from`, or -1.
qsizetype firstOf(QStringView text, Words words, qsizetype from)
{
    qsizetype first = -1;
    for (const char *word : words) {
        const qsizetype at = text.indexOf(utf8(word), from);
        if (at >= 0 && (first < 0 || at < first))
            first = at;
    }
    return first;
}

bool saysOff(QStringView text)
{
    return !hasAny(text, keepOn) && (hasAny(text, turnOff) || hasAny(text, refuse));
}

bool saysGone(QStringView text)
{
    return hasAny(text, removal) || hasAny(text, wipe);
}

bool hasVerb(QStringView text)
{
    return hasAny(text, turnOff) || hasAny(text, refuse) || hasAny(text, otherVerbs);
}

QString withoutLookAlikes(QString s)
{
    for (const char *word : lookAlikes) {
        const QString &w = utf8(word);
        s.replace(w, QString(w.size(), QLatin1Char(' ')));
    }
    return s;
}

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
            all += utf8(keyword.word).front();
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
            const QString &word = utf8(keyword.word);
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
    return !runsOf(clause).isEmpty() || hasAny(clause, removal);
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
        if (hasVerb(before)) {
            cut = from;
        } else {
            const qsizetype refusal = firstOf(between, refuse, 1);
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

const Words clockWords{"时钟", "翻页", "钟", "显示时间"};
const Words appWords{"app", "软件", "应用"};

Want screenWant(const QString &w)
{
    const bool clock = hasAny(w, clockWords);
    const bool saver = hasAny(w, {"屏保", "屏幕保护"});
    if (clock && (saysGone(w) || (hasAny(w, noLongerWanted) && hasAny(w, appWords))))
        return Want::clockUninstall;
    if (clock && (saysOff(w) || hasAny(w, noLongerWanted)))
        return Want::clockHide;
    if (saver && (saysOff(w) || hasAny(w, removal) || hasAny(w, noLongerWanted)))
        return Want::saverOff;
    if (clock && saver)
        return Want::saverClock;
    if (saver)
        return Want::saverQuiz;
    const bool shown = !hasAny(w, {"装"}) && (hasAny(w, opening) || hasAny(w, {"显示", "开"}));
    return shown ? Want::clockShow : Want::clockInstall;
}

Want studyWant(const QString &w)
{
    if (hasAny(w, unlocking))
        return Want::studyUnlockAsked;
    if (saysGone(w) || hasAny(w, noLongerWanted))
        return Want::studyUninstall;
    if (!hasAny(w, {"装"}) && (hasAny(w, opening) || hasAny(w, {"开"})))
        return Want::studyOpen;
    if (saysOff(w))
        return Want::studyUnlockAsked;
    return Want::studyInstall;
}

Want wantOf(const Scope &scope)
{
    const QString &w = scope.words;
    const bool off = saysOff(w);
    switch (scope.topic) {
    case Topic::ads: {
        // Any 关 said of the ads themselves means blocking them; only the
        // blocker named (去广告 is its name in the window) with an off word,
        // or asking for the ads back, lets them through.
        const bool blockerNamed = hasAny(w, {"拦", "屏蔽", "过滤", "去广告"});
        const bool letThrough = hasAny(w, {"恢复广告", "广告恢复"})
            || (blockerNamed && (off || saysGone(w) || hasAny(w, noLongerWanted)));
        return letThrough ? Want::adsOff : Want::adsOn;
    }
    case Topic::screen:
        return screenWant(w);
    case Topic::music:
        // 歌都不要了: the songs themselves (clearing asks first).
        if (saysGone(w) || (hasAny(w, noLongerWanted) && hasAny(w, {"都", "全", "那些"})))
            return Want::musicClear;
        if (off || hasAny(w, noLongerWanted))
            return Want::musicStop;
        // 放音乐的软件: the app named is the one to install.
        return hasAny(w, {"装"}) || hasAny(w, appWords) ? Want::musicInstall : Want::musicPlay;
    case Topic::questions:
        // 做题那个 app: the study app, not a set of questions.
        if (hasAny(w, appWords))
            return studyWant(w);
        return off || hasAny(w, noLongerWanted) ? Want::questionsNot : Want::questions;
    case Topic::status:
        return Want::status;
    case Topic::study:
        return studyWant(w);
    }
    return Want::status;
}

struct Intent {
    Want want;
    bool first;    // said with 先
    QString words; // for questions: every wording that asked for them
};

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
    const bool saverSaid = any([](const Intent &i) { return subjectOf(i.want) == Subject::saver; });
    for (Intent &i : intents) {
        if (i.want == Want::saverQuiz && clockWanted && !hasAny(i.words, {"做题", "答题", "题目"}))
            i.want = Want::saverClock;
        else if ((i.want == Want::clockInstall || i.want == Want::clockShow) && saverSaid
                 && hasAny(i.words, {"换", "改", "设"}))
            i.want = Want::saverClock;
    }
}

// One intent per subject: a later wording of the same thing corrects the
// earlier one (放首歌，算了别放了), except that questions asked for win over
// questions refused (不要成语了，换成英语).
QList<Intent> oncePerSubject(const QList<Intent> &intents)
{
    QList<Intent> kept;
    for (const Intent &next : intents) {
        Intent *same = nullptr;
        for (Intent &k : kept)
            if (subjectOf(k.want) == subjectOf(next.want))
                same = &k;
        if (!same) {
            kept << next;
            continue;
        }
        same->first = same->first || next.first;
        if (next.want == Want::questionsNot && same->want == Want::questions)
            continue;
        if (next.want == Want::questions && same->want == Want::questions)
            same->words += QLatin1Char(' ') + next.words;
        else {
            same->want = next.want;
            same->words = next.words;
        }
    }
    return kept;
}

// Whether the words say which set of questions: a bank is never written on a guess.
bool namesASet(const QString &words)
{
    return hasAny(words, {"加减", "加法", "减法", "乘法", "口诀", "英语", "单词", "成语", "数学", "算术", "以内"});
}

QString questionPreset(const QString &sentence)
{
    QString preset = QStringLiteral("math100");
    if (hasAny(sentence, {"口诀", "乘法"}))
        preset = QStringLiteral("multiplication");
    if (hasAny(sentence, {"英语", "单词"}))
        preset = QStringLiteral("english");
    if (hasAny(sentence, {"成语"}))
        preset = QStringLiteral("idioms");
    return preset;
}

Plan act(const char *reply, const char *action, QJsonObject args = {})
{
    return Plan{utf8(reply), QString::fromLatin1(action), std::move(args)};
}

Plan answer(const char *reply)
{
    return Plan{utf8(reply), std::nullopt, {}};
}

const char *const kWhatCanBeDone =
    "这句我没听懂。我能做的有：去广告、装应用、打开应用、换题目、放音乐、设屏保、查状态。换个说法再说一句就行。";

Plan planFor(const Intent &intent, const AppsOnTv &apps)
{
    switch (intent.want) {
    case Want::adsOn:
        return act("好，我把电视的私人 DNS 换成广告拦截，重启也不会掉。", "set_adblock", {{"enabled", true}});
    case Want::adsOff:
        return act("好，我把广告拦截关掉，DNS 恢复默认。", "set_adblock", {{"enabled", false}});
    case Want::clockShow:
        if (apps.clock == true)
            return act("好，在电视上打开翻页时钟。", "open_app", {{"app", "clock"}});
        [[fallthrough]];
    case Want::clockInstall:
        return act("我给它装上翻页时钟，悬浮显示，不影响放音乐。", "install_app", {{"app", "clock"}});
    case Want::clockHide:
        return act("好，把时钟关掉。", "hide_clock");
    case Want::clockUninstall:
        return act("好，把翻页时钟卸掉。", "uninstall_app", {{"app", "clock"}});
    case Want::saverQuiz:
        return act("好，开启做题屏保。", "set_screensaver", {{"kind", "quiz"}});
    case Want::saverClock:
        return act("好，设成翻页时钟屏保。", "set_screensaver", {{"kind", "clock"}});
    case Want::saverOff:
        return act("好，把屏保关掉。", "set_screensaver", {{"kind", "off"}});
    case Want::musicPlay:
        return act("好，让电视开始放音乐。", "play_music");
    case Want::musicStop:
        return act("好，停止播放。", "stop_music");
    case Want::musicClear:
        return act("好，清空电视上的音乐，清空前会先问你一下。", "clear_music");
    case Want::musicInstall:
        return act("好，给电视装上音乐，装好就开始放。", "install_app", {{"app", "music"}});
    case Want::questions:
        if (!namesASet(intent.words))
            return answer("换成哪种题？说「换加减法题」「换乘法口诀题」「换英语单词题」或「换成语题」就行。");
        return act("好，我把题目换掉，推到电视上。", "set_questions",
                   {{"preset", questionPreset(intent.words)}, {"target", 8}, {"minutes", 20}});
    case Want::questionsNot:
        return answer("要停掉做题屏保，就说「关掉屏保」；要换题目，就说换成加减法、乘法口诀、英语单词还是成语。");
    case Want::studyInstall:
        return act("我给电视装「Brevant」，做对题才能看，家长密码 5293。", "install_app", {{"app", "study"}});
    case Want::studyOpen:
        if (apps.study == false)
            return answer("电视上还没装 Brevant，要装就说「装学习锁」。");
        return act("好，在电视上打开 Brevant。", "open_app", {{"app", "study"}});
    case Want::studyUninstall:
        return act("好，把Brevant卸掉。", "uninstall_app", {{"app", "study"}});
    case Want::studyUnlockAsked:
        return answer("要去掉学习锁，就说「卸载 Brevant」。");
    case Want::status:
        return act("我查一下。", "get_status");
    case Want::whatCanBeDone:
        return answer(kWhatCanBeDone);
    }
    return answer("");
}

// What to say again, on its own, to get a request that was left over.
QString retell(const Intent &intent, const AppsOnTv &apps)
{
    switch (intent.want) {
    case Want::adsOn:
        return QStringLiteral("拦广告");
    case Want::adsOff:
        return QStringLiteral("关广告拦截");
    case Want::clockShow:
        if (apps.clock == true)
            return QStringLiteral("打开翻页时钟");
        [[fallthrough]];
    case Want::clockInstall:
        return QStringLiteral("装翻页时钟");
    case Want::clockHide:
        return QStringLiteral("关时钟");
    case Want::clockUninstall:
        return QStringLiteral("卸载翻页时钟");
    case Want::saverQuiz:
        return QStringLiteral("开做题屏保");
    case Want::saverClock:
        return QStringLiteral("设时钟屏保");
    case Want::saverOff:
        return QStringLiteral("关屏保");
    case Want::musicPlay:
        return QStringLiteral("放音乐");
    case Want::musicStop:
        return QStringLiteral("停音乐");
    case Want::musicClear:
        return QStringLiteral("清空音乐");
    case Want::musicInstall:
        return QStringLiteral("装电视音乐");
    case Want::questions: {
        if (!namesASet(intent.words))
            return QStringLiteral("换题目");
        const QString preset = questionPreset(intent.words);
        if (preset == QLatin1String("multiplication"))
            return QStringLiteral("换乘法口诀题");
        if (preset == QLatin1String("english"))
            return QStringLiteral("换英语单词题");
        if (preset == QLatin1String("idioms"))
            return QStringLiteral("换成语题");
        return QStringLiteral("换加减法题");
    }
    case Want::questionsNot:
        return QStringLiteral("别出题");
    case Want::studyInstall:
        return QStringLiteral("装学习锁");
    case Want::studyOpen:
        return QStringLiteral("打开 Brevant");
    case Want::studyUninstall:
    case Want::studyUnlockAsked:
        return QStringLiteral("卸载 Brevant");
    case Want::status:
    case Want::whatCanBeDone:
        return QStringLiteral("查状态");
    }
    return {};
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

QList<Intent> intentsOf(const QString &s)
{
    // A clause without a topic finishes the one before it when that one has
    // no verb yet (音乐，关掉吧); clauses without a topic in a row are read
    // together (算了，不放了).
    struct Part {
        QString text;
        bool topical;
        bool questionMark;
    };
    QList<Part> parts;
    for (const Clause &clause : SentenceParts::clausesOf(s)) {
        const bool topical = isTopical(clause.text);
        if (!topical && !parts.isEmpty() && (!parts.last().topical || !hasVerb(parts.last().text))) {
            parts.last().text += clause.text;
            parts.last().questionMark = parts.last().questionMark || clause.questionMark;
            continue;
        }
        parts << Part{clause.text, topical, clause.questionMark};
    }

    QList<Intent> intents;
    std::optional<Scope> lastScope;
    for (const Part &part : parts) {
        const bool first = part.text.contains(QChar(0x5148) /* 先 */);
        const bool asks = SentenceParts::asksHowThingsAre(part.text, part.questionMark);
        const QList<Scope> scopes = scopesOf(part.text);
        if (!part.topical) {
            if (SentenceParts::asksWhatCanBeDone(part.text))
                intents << Intent{Want::whatCanBeDone, first, part.text};
            else if (asks)
                intents << Intent{Want::status, first, part.text};
            // A verb alone, or a correction (…，删掉 / 放首歌，算了别放了),
            // speaks of the topic before it.
            else if (lastScope && (hasVerb(part.text) || hasAny(part.text, {"算了", "不对"})))
                intents << Intent{wantOf(Scope{lastScope->topic, lastScope->words + part.text}), first, part.text};
            continue;
        }
        if (asks) {
            // A question about a thing changes nothing: 屏保开了吗, 有没有拦广告.
            intents << Intent{Want::status, first, part.text};
        } else if (scopes.isEmpty()) {
            // Only a removal: of the app just named, else of the child lock.
            if (lastScope && isAnApp(*lastScope))
                intents << Intent{wantOf(Scope{lastScope->topic, lastScope->words + part.text}), first, part.text};
            else
                intents << Intent{Want::studyUninstall, first, part.text};
        }
        const bool saverSaid = hasAny(part.text, {"屏保", "屏幕保护"});
        for (const Scope &scope : scopes)
            if (!asks && !(saverSaid && describesASaver(scope)))
                intents << Intent{wantOf(scope), first, scope.words};
        if (!scopes.isEmpty())
            lastScope = scopes.last();
    }
    joinClockAndSaver(intents);
    return oncePerSubject(intents);
}

// Sentences that name no request of their own: the child lock, or just 装.
Plan lockOrInstall(const QString &s)
{
    if (hasAny(s, unlocking))
        return answer("要去掉学习锁，就说「卸载 Brevant」。");
    // The child watching too much is what the lock is for; the child named
    // in any other sentence (孩子眼睛受不了) is not.
    const bool childWatches = hasAny(s, {"孩子", "小孩", "娃"})
        && hasAny(s, {"看电视", "老看", "总看", "一直看", "天天看", "看太久", "看太多", "沉迷"});
    if (hasAny(s, {"学习", "锁"}) || childWatches)
        return planFor(Intent{Want::studyInstall, false, s}, {});
    if (hasAny(s, {"装"}))
        return answer("你想装哪个？翻页时钟、Brevant、电视音乐，说一个就行。");
    return answer(kWhatCanBeDone);
}

Plan planOf(const QString &lowered, const AppsOnTv &apps)
{
    const QString s = withoutLookAlikes(lowered);
    const QList<Intent> intents = intentsOf(s);
    if (intents.isEmpty())
        return lockOrInstall(s);

    // One action per sentence: the one said with 先, else the first that can
    // be done; the rest are named so the parent can ask for them next.
    const auto doable = [&](const Intent &i) { return planFor(i, apps).action.has_value(); };
    qsizetype chosen = -1;
    for (qsizetype i = 0; i < intents.size() && chosen < 0; ++i)
        if (doable(intents[i]) && intents[i].first)
            chosen = i;
    for (qsizetype i = 0; i < intents.size() && chosen < 0; ++i)
        if (doable(intents[i]))
            chosen = i;
    if (chosen < 0)
        chosen = 0;

    Plan plan = planFor(intents[chosen], apps);
    QStringList left;
    for (qsizetype i = 0; i < intents.size(); ++i)
        if (i != chosen)
            left << QStringLiteral("「") + retell(intents[i], apps) + QStringLiteral("」");
    left.removeDuplicates();
    if (left.size() == 1)
        plan.reply += QStringLiteral("一次只做一件事，") + left.first() + QStringLiteral("请再发一句。");
    else if (left.size() > 1)
        plan.reply += QStringLiteral("一次只做一件事，") + left.join(QString()) + QStringLiteral("请再分别发一句。");
    return plan;
}

bool samePlan(const Plan &a, const Plan &b)
{
    return a.action == b.action && a.args == b.args;
}

}

Plan localPlan(const QString &sentence, AppsOnTv apps)
{
    const QString lowered = sentence.toLower();
    const Plan asWritten = planOf(lowered, apps);
    const QString mended = InputSlips::mended(lowered, slipVocabulary());
    if (mended == lowered)
        return asWritten;

    // The sentence read with its keyboard slips mended. Taken when only it
    // is understood and it says what to do; when the two readings would
    // change different things, nothing is changed and the parent is asked.
    Plan asTyped = planOf(mended, apps);
    if (samePlan(asTyped, asWritten) || (!asWritten.action && !asTyped.action))
        return asWritten;
    const QString shown = TextUtil::firstGraphemes(InputSlips::mended(sentence, slipVocabulary()), 60);
    if (!asWritten.action && hasVerb(withoutLookAlikes(mended))) {
        asTyped.reply = QStringLiteral("我按「") + shown + QStringLiteral("」理解：") + asTyped.reply;
        return asTyped;
    }
    return Plan{QStringLiteral("你是说「") + shown + QStringLiteral("」吗？是的话把这句再发一次。"), std::nullopt, {}};
}

}
