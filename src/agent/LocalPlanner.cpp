#include "LocalPlanner.h"

#include "EverydayWords.h"
#include "InputSlips.h"
#include "PlannerWords.h"
#include "SentenceReading.h"
#include "SentenceTopics.h"
#include "SimplifiedText.h"
#include "SpokenNumbers.h"
#include "VerbReading.h"
#include "core/TextUtil.h"

#include <QList>
#include <QStringList>
#include <initializer_list>

namespace LocalPlanner {

namespace {

using PlannerWords::hasAny;
using SentenceReading::Cannot;
using SentenceReading::Intent;
using SentenceReading::Subject;
using SentenceReading::Want;

// The ranges of set_questions' numbers in the action table.
constexpr int leastCount = 1, mostCount = 50;
constexpr int leastMinutes = 1, mostMinutes = 240;

const QString &utf8(const char *text)
{
    return PlannerWords::word(text);
}

Plan act(const QString &reply, const char *action, QJsonObject args = {})
{
    return Plan{reply, QString::fromLatin1(action), std::move(args)};
}

Plan act(const char *reply, const char *action, QJsonObject args = {})
{
    return act(utf8(reply), action, std::move(args));
}

Plan answer(const QString &reply)
{
    return Plan{reply, std::nullopt, {}};
}

Plan answer(const char *reply)
{
    return answer(utf8(reply));
}

const char *const kWhatCanBeDone =
    "这句我没听懂。我能做的有：去广告、装应用、打开应用、换题目、放音乐、设屏保、查状态。换个说法再说一句就行。";

QString presetWords(const QString &preset)
{
    if (preset == QLatin1String("multiplication"))
        return QStringLiteral("换乘法口诀题");
    if (preset == QLatin1String("english"))
        return QStringLiteral("换英语单词题");
    if (preset == QLatin1String("idioms"))
        return QStringLiteral("换成语题");
    return QStringLiteral("换加减法题");
}

// What to say again, on its own, to get a request that was left over.
QString retell(const Intent &intent, const AppsOnTv &apps)
{
    switch (intent.want) {
    case Want::adsOn: return QStringLiteral("拦广告");
    case Want::adsOff: return QStringLiteral("关广告拦截");
    case Want::clockShow:
        if (apps.clock == true)
            return QStringLiteral("打开翻页时钟");
        [[fallthrough]];
    case Want::clockInstall: return QStringLiteral("装翻页时钟");
    case Want::clockHide: return QStringLiteral("关时钟");
    case Want::clockUninstall: return QStringLiteral("卸载翻页时钟");
    case Want::saverQuiz: return QStringLiteral("开做题屏保");
    case Want::saverClock: return QStringLiteral("设时钟屏保");
    case Want::saverOff: return QStringLiteral("关屏保");
    case Want::musicPlay: return QStringLiteral("放音乐");
    case Want::musicStop: return QStringLiteral("停音乐");
    case Want::musicClear: return QStringLiteral("清空音乐");
    case Want::musicInstall: return QStringLiteral("装电视音乐");
    case Want::questions: {
        QStringList said;
        if (SentenceTopics::namesASet(intent.words))
            said << presetWords(SentenceTopics::questionPreset(intent.words));
        if (intent.count)
            said << QStringLiteral("一次%1道").arg(qBound(leastCount, *intent.count, mostCount));
        if (intent.minutes)
            said << QStringLiteral("看%1分钟").arg(qBound(leastMinutes, *intent.minutes, mostMinutes));
        return said.isEmpty() ? QStringLiteral("换题目") : said.join(QStringLiteral("，"));
    }
    case Want::questionsNot: return QStringLiteral("别出题");
    case Want::studyInstall: return QStringLiteral("装学习锁");
    case Want::studyOpen: return QStringLiteral("打开 Brevant");
    case Want::studyUninstall:
    case Want::studyUnlockAsked: return QStringLiteral("卸载 Brevant");
    case Want::status:
    case Want::whatCanBeDone: return QStringLiteral("查状态");
    case Want::kept:
    case Want::unclear:
    case Want::cannot: break;
    }
    return {};
}

QString thingOf(Subject subject)
{
    switch (subject) {
    case Subject::ads: return QStringLiteral("广告拦截");
    case Subject::clock: return QStringLiteral("翻页时钟");
    case Subject::saver: return QStringLiteral("屏保");
    case Subject::music: return QStringLiteral("电视上的音乐");
    case Subject::questions: return QStringLiteral("题目");
    case Subject::study: return QStringLiteral("学习锁");
    case Subject::status:
    case Subject::other: break;
    }
    return QStringLiteral("电视");
}

Plan unclearPlan(Subject subject)
{
    switch (subject) {
    case Subject::ads: return answer("广告要拦掉吗？要的话说「拦广告」；要关掉拦截就说「关广告拦截」。");
    case Subject::clock: return answer("翻页时钟要怎么弄？说「装翻页时钟」「关时钟」或「卸载翻页时钟」就行。");
    case Subject::saver: return answer("屏保要怎么设？说「开做题屏保」「设时钟屏保」或「关屏保」就行。");
    case Subject::music: return answer("音乐要怎么弄？说「放音乐」「停音乐」或「清空音乐」就行。");
    case Subject::questions:
        return answer("换成哪种题？说「换加减法题」「换乘法口诀题」「换英语单词题」或「换成语题」就行。");
    case Subject::study: return answer("学习锁要怎么弄？说「装学习锁」「打开 Brevant」或「卸载 Brevant」就行。");
    case Subject::other:
        return answer("电视上我能卸的只有 Brevant 和翻页时钟：说「卸载 Brevant」或「卸载翻页时钟」。别的应用我卸不了，电视上什么都没动。");
    case Subject::status: break;
    }
    return answer(kWhatCanBeDone);
}

Plan cannotPlan(Cannot cannot)
{
    switch (cannot) {
    case Cannot::volume: return answer("音量我调不了，请用遥控器调。电视上什么都没动。");
    case Cannot::brightness: return answer("屏幕亮度我调不了，请在电视的设置里调。电视上什么都没动。");
    case Cannot::channel: return answer("换台我做不了，请用遥控器换。电视上什么都没动。");
    case Cannot::password: return answer("电视的密码我改不了。学习锁的家长密码在 Brevant 里。电视上什么都没动。");
    case Cannot::power: return answer("电视开关机和定时关机我做不了。电视上什么都没动。");
    case Cannot::size: return answer("大小我调不了，电视上什么都没动。");
    case Cannot::none: break;
    }
    return answer(kWhatCanBeDone);
}

Plan questionsPlan(const Intent &intent)
{
    const bool named = SentenceTopics::namesASet(intent.words);
    if (!named && !intent.count && !intent.minutes)
        return unclearPlan(Subject::questions);
    if (intent.count && (*intent.count < leastCount || *intent.count > mostCount)) {
        const int nearest = qBound(leastCount, *intent.count, mostCount);
        return answer(QStringLiteral("一次只能做 %1 到 %2 道题，题目没改。要做 %3 道，就说「%4」。")
                          .arg(leastCount).arg(mostCount).arg(nearest).arg(retell(intent, {})));
    }
    if (intent.minutes && (*intent.minutes < leastMinutes || *intent.minutes > mostMinutes)) {
        const int nearest = qBound(leastMinutes, *intent.minutes, mostMinutes);
        return answer(QStringLiteral("做对后能看的时间是 %1 到 %2 分钟，没改。要看 %3 分钟，就说「%4」。")
                          .arg(leastMinutes).arg(mostMinutes).arg(nearest).arg(retell(intent, {})));
    }
    QJsonObject args;
    QStringList said;
    if (named) {
        args.insert(QStringLiteral("preset"), SentenceTopics::questionPreset(intent.words));
        said << QStringLiteral("我把题目换掉，推到电视上");
    }
    if (intent.count) {
        args.insert(QStringLiteral("target"), *intent.count);
        said << QStringLiteral("一次做 %1 道题").arg(*intent.count);
    }
    if (intent.minutes) {
        args.insert(QStringLiteral("minutes"), *intent.minutes);
        said << QStringLiteral("做对后能看 %1 分钟").arg(*intent.minutes);
    }
    return act(QStringLiteral("好，") + said.join(QStringLiteral("，")) + QStringLiteral("。"), "set_questions", args);
}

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
        return questionsPlan(intent);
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
    case Want::kept:
        return answer(QStringLiteral("好，") + thingOf(intent.subject) + QStringLiteral("不动，什么都没改。"));
    case Want::unclear:
        return unclearPlan(intent.subject);
    case Want::cannot:
        return cannotPlan(intent.cannot);
    }
    return answer("");
}

Plan laterPlan(const Intent &intent, const AppsOnTv &apps)
{
    const QString now = retell(intent, apps);
    if (now.isEmpty() || !planFor(intent, apps).action)
        return planFor(intent, apps);
    return answer(QStringLiteral("我现在还不会定时，到时候没法自己去做。要现在就做吗？要的话说「") + now
                  + QStringLiteral("」。"));
}

// Sentences that name no request of their own: the child lock, or just 装.
Plan lockOrInstall(const QString &s)
{
    if (SentenceTopics::unlocks(s))
        return answer("要去掉学习锁，就说「卸载 Brevant」。");
    const VerbReading::Reading r = VerbReading::read(s);
    if (hasAny(s, {"学习", "锁"}) && r.asks(VerbReading::install))
        return planFor(Intent{Want::studyInstall, Subject::study, false, false, s, {}, {}, Cannot::none}, {});
    // The child watching too much is what the lock is for, but a complaint asks for nothing.
    const bool childWatches = hasAny(s, {"孩子", "小孩", "娃"})
        && hasAny(s, {"看电视", "老看", "总看", "一直看", "天天看", "看太久", "看太多", "沉迷"});
    if (hasAny(s, {"学习", "锁"}) || childWatches)
        return answer("要给电视装学习锁（做对题才能看）吗？要的话说「装学习锁」。");
    if (hasAny(s, {"装"}) && r.asks(VerbReading::install))
        return answer("你想装哪个？翻页时钟、Brevant、电视音乐，说一个就行。");
    return answer(kWhatCanBeDone);
}

bool isRequest(const Intent &i)
{
    return i.want != Want::kept && i.want != Want::unclear && i.want != Want::cannot;
}

Plan planOf(const QString &words, const AppsOnTv &apps)
{
    const QString s = SentenceReading::withoutLookAlikes(SpokenNumbers::marked(words));
    const QList<Intent> intents = SentenceReading::intentsOf(s);
    if (intents.isEmpty())
        return lockOrInstall(s);

    // One action per sentence: the one said with 先, else the first that can
    // be done now; the other requests are named so the parent can ask for
    // them next. Nothing asked for later is done now.
    const auto doable = [&](const Intent &i) { return !i.later && planFor(i, apps).action.has_value(); };
    qsizetype chosen = -1;
    for (qsizetype i = 0; i < intents.size() && chosen < 0; ++i)
        if (doable(intents[i]) && intents[i].first)
            chosen = i;
    for (qsizetype i = 0; i < intents.size() && chosen < 0; ++i)
        if (doable(intents[i]))
            chosen = i;
    if (chosen < 0) {
        for (qsizetype i = 0; i < intents.size() && chosen < 0; ++i)
            if (intents[i].later && isRequest(intents[i]))
                chosen = i;
        if (chosen >= 0)
            return laterPlan(intents[chosen], apps);
        for (qsizetype i = 0; i < intents.size() && chosen < 0; ++i)
            if (intents[i].want != Want::kept)
                chosen = i;
        if (chosen < 0)
            chosen = 0;
    }

    Plan plan = planFor(intents[chosen], apps);
    QStringList left, waiting;
    for (qsizetype i = 0; i < intents.size(); ++i) {
        if (i == chosen || !isRequest(intents[i]))
            continue;
        (intents[i].later ? waiting : left) << QStringLiteral("「") + retell(intents[i], apps) + QStringLiteral("」");
    }
    left.removeDuplicates();
    waiting.removeDuplicates();
    if (left.size() == 1)
        plan.reply += QStringLiteral("一次只做一件事，") + left.first() + QStringLiteral("请再发一句。");
    else if (left.size() > 1)
        plan.reply += QStringLiteral("一次只做一件事，") + left.join(QString()) + QStringLiteral("请再分别发一句。");
    if (!waiting.isEmpty())
        plan.reply += QStringLiteral("我还不会定时，") + waiting.join(QString()) + QStringLiteral("到时候再发一句。");
    return plan;
}

bool samePlan(const Plan &a, const Plan &b)
{
    return a.action == b.action && a.args == b.args;
}

}

Plan localPlan(const QString &sentence, AppsOnTv apps)
{
    return localPlan(sentence, apps, SimplifiedText::shared());
}

Plan localPlan(const QString &sentence, AppsOnTv apps, const SimplifiedText::Converter &traditional)
{
    // Traditional characters first, then the everyday words of Cantonese,
    // Taiwan and English in the planner's own.
    const QString simplified = traditional.simplified(sentence);
    const QString lowered = EverydayWords::inPlannerWords(simplified.toLower());
    const Plan asWritten = planOf(lowered, apps);
    const QStringList &vocabulary = SentenceTopics::slipVocabulary();
    const QString mended = InputSlips::mended(lowered, vocabulary);
    if (mended == lowered)
        return asWritten;

    // The sentence read with its keyboard slips mended. Taken when only it
    // is understood and it says what to do; when the two readings would
    // change different things, nothing is changed and the parent is asked.
    Plan asTyped = planOf(mended, apps);
    if (samePlan(asTyped, asWritten) || (!asWritten.action && !asTyped.action))
        return asWritten;
    const QString shown = TextUtil::firstGraphemes(InputSlips::mended(simplified, vocabulary), 60);
    if (!asWritten.action && VerbReading::hasVerb(SentenceReading::withoutLookAlikes(mended))) {
        asTyped.reply = QStringLiteral("我按「") + shown + QStringLiteral("」理解：") + asTyped.reply;
        return asTyped;
    }
    return Plan{QStringLiteral("你是说「") + shown + QStringLiteral("」吗？是的话把这句再发一次。"), std::nullopt, {}};
}

}
