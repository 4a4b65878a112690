#include "TvCatalog.h"

#include <type_traits>

namespace TvCatalog {

namespace {

using A = TvAction;
using Kind = AgentArg::Kind;
using Flow = AgentFlow;
namespace S = Tv::Setting;

const QStringList kSetupKeeps{QLatin1String(homeName), nameOf(S::screenOffTimeout), nameOf(S::screensaverEnabled),
                              nameOf(S::stayOnWhilePluggedIn)};
const QStringList kDnsKeeps{nameOf(S::privateDnsMode), nameOf(S::privateDnsSpecifier)};
const QStringList kScreensaverKeeps{nameOf(S::screensaverComponents), nameOf(S::screensaverEnabled),
                                    nameOf(S::screensaverActivateOnSleep), nameOf(S::screensaverDefaultComponent)};

AgentArg choice(QString name, QStringList choices, QString meaning)
{
    return AgentArg{std::move(name), Kind::choice, std::move(choices), 0, 0, std::move(meaning)};
}

AgentArg integer(QString name, qint64 least, qint64 most, QString meaning)
{
    return AgentArg{std::move(name), Kind::integer, {}, least, most, std::move(meaning)};
}

}

QString nameOf(Tv::SettingName setting)
{
    return QLatin1String(setting.table) + QLatin1Char('/') + QLatin1String(setting.key);
}

std::span<const Operation, tvActionCount> operations()
{
    static const Operation all[] = {
        {A::installStudy, QStringLiteral("正在安装 Brevant…"), QStringLiteral("brevant")},
        {A::setUpStudy, QStringLiteral("正在设置 Brevant…"), QStringLiteral("brevant"), Brevant::checkedFirst, QStringLiteral("设置 Brevant"), kSetupKeeps},
        {A::installAndSetUpStudy, QStringLiteral("正在安装并设置 Brevant…"), QStringLiteral("brevant"), Brevant::notNeeded, {}, kSetupKeeps},
        {A::uninstallStudy, QStringLiteral("正在卸载 Brevant…"), QStringLiteral("brevant"), Brevant::notNeeded, {}, {}, true},
        {A::restoreOriginals, QStringLiteral("正在恢复电视原来的设置…"), QStringLiteral("brevant")},
        {A::launchStudy, QStringLiteral("正在打开 Brevant…"), QStringLiteral("brevant"), Brevant::checkedFirst, QStringLiteral("打开 Brevant")},
        {A::adBlockOn, QStringLiteral("正在开启广告拦截…"), QStringLiteral("adBlock"), Brevant::notNeeded, {}, kDnsKeeps},
        {A::adBlockOff, QStringLiteral("正在关闭广告拦截…"), QStringLiteral("adBlock"), Brevant::notNeeded, {}, kDnsKeeps},
        {A::quizScreensaverOn, QStringLiteral("正在开启做题屏保…"), QStringLiteral("screensaver"), Brevant::checkedFirst, QStringLiteral("开启做题屏保"),
         kScreensaverKeeps},
        {A::quizScreensaverOff, QStringLiteral("正在关闭屏保…"), QStringLiteral("screensaver"), Brevant::notNeeded, {}, kScreensaverKeeps},
        {A::clockInstall, QStringLiteral("正在安装翻页时钟…"), QStringLiteral("clock")},
        {A::clockShow, QStringLiteral("正在打开翻页时钟…"), QStringLiteral("clock")},
        {A::clockHide, QStringLiteral("正在关掉翻页时钟…"), QStringLiteral("clock")},
        {A::clockAsScreensaver, QStringLiteral("正在设置翻页时钟屏保…"), QStringLiteral("screensaver"), Brevant::notNeeded, {}, kScreensaverKeeps},
        {A::clockUninstall, QStringLiteral("正在卸载翻页时钟…"), QStringLiteral("clock")},
        {A::musicPlay, QStringLiteral("正在电视上放音乐…"), QStringLiteral("music"), Brevant::checkedFirst, QStringLiteral("播放音乐")},
        {A::musicPush, QStringLiteral("正在把音乐推到电视…"), QStringLiteral("music")},
        {A::musicStop, QStringLiteral("正在停止音乐…"), QStringLiteral("music")},
        {A::musicClear, QStringLiteral("正在清空电视上的音乐…"), QStringLiteral("music"), Brevant::notNeeded, {}, {}, true},
        {A::questionsPush, QStringLiteral("正在把题目推到电视…"), QStringLiteral("questions"), Brevant::checksItself, QStringLiteral("推送")},
        {A::questionsReset, QStringLiteral("正在恢复默认出题…"), QStringLiteral("questions"), Brevant::checkedFirst, QStringLiteral("恢复默认出题")},
    };
    static_assert(std::extent_v<decltype(all)> == tvActionCount, "every TvAction has its entry");
    return std::span<const Operation, tvActionCount>(all);
}

const Operation &operation(TvAction action) { return operations()[std::size_t(action)]; }

QString plainDoing(QString doing)
{
    if (doing.startsWith(QStringLiteral("正在")))
        doing.remove(0, 2);
    while (doing.endsWith(QStringLiteral("…")))
        doing.chop(1);
    return doing;
}

QString failedLead(TvAction action)
{
    QString what = operation(action).what;
    if (what.isEmpty())
        what = plainDoing(operation(action).doing);
    // A word in Latin letters keeps its space before the Chinese that follows.
    const bool latinEnd = !what.isEmpty() && what.back().unicode() < 0x80 && what.back().isLetterOrNumber();
    return what + (latinEnd ? QStringLiteral(" 失败：") : QStringLiteral("失败："));
}

const QList<KeptSetting> &keptSettings()
{
    using F = SettingForm;
    static const QList<KeptSetting> all{
        {QLatin1String(homeName), QStringLiteral("桌面"), F::launcher, std::nullopt},
        {nameOf(S::screenOffTimeout), QStringLiteral("休眠时间"), F::number, S::screenOffTimeout},
        {nameOf(S::stayOnWhilePluggedIn), QStringLiteral("插电常亮"), F::number, S::stayOnWhilePluggedIn},
        {nameOf(S::screensaverEnabled), QStringLiteral("屏保开关"), F::number, S::screensaverEnabled},
        {nameOf(S::screensaverComponents), QStringLiteral("屏保程序"), F::components, S::screensaverComponents},
        {nameOf(S::screensaverDefaultComponent), QStringLiteral("默认屏保程序"), F::components, S::screensaverDefaultComponent},
        {nameOf(S::screensaverActivateOnSleep), QStringLiteral("休眠时启动屏保"), F::number, S::screensaverActivateOnSleep},
        {nameOf(S::privateDnsMode), QStringLiteral("私人 DNS"), F::modeWord, S::privateDnsMode},
        {nameOf(S::privateDnsSpecifier), QStringLiteral("私人 DNS 服务器"), F::hostName, S::privateDnsSpecifier},
    };
    return all;
}

const KeptSetting *keptSetting(const QString &name)
{
    for (const KeptSetting &kept : keptSettings())
        if (kept.name == name)
            return &kept;
    return nullptr;
}

const QList<AgentAction> &agentActions()
{
    static const QList<AgentAction> all{
        {QStringLiteral("install_app"),
         QStringLiteral("装应用到电视（study=Brevant 做题锁，clock=翻页时钟，music=电视音乐）"),
         {choice(QStringLiteral("app"), {QStringLiteral("study"), QStringLiteral("clock"), QStringLiteral("music")},
                 QStringLiteral("装哪个"))},
         QStringLiteral("app"),
         QStringLiteral("study"),
         {{QStringLiteral("study"), {A::installAndSetUpStudy}, Flow::inTurn, QStringLiteral("✅ Brevant已装到电视"),
           QStringLiteral("Brevant没有装完，电视可能没连上，检查连接后再试一次"), false},
          {QStringLiteral("clock"), {A::clockInstall, A::clockShow}, Flow::inTurn, QStringLiteral("✅ 翻页时钟已装到电视"),
           QStringLiteral("翻页时钟没装成"), false, QStringLiteral("翻页时钟已装好，但没能显示在电视上：")},
          {QStringLiteral("music"), {A::installStudy, A::musicPlay}, Flow::inTurn, QStringLiteral("✅ 电视音乐已装好"),
           QStringLiteral("电视音乐没装好"), true, QStringLiteral("Brevant 已装好，但音乐没放成："),
           QStringLiteral("正在安装电视音乐…")}}},
        {QStringLiteral("uninstall_app"),
         QStringLiteral("从电视上卸载应用"),
         {choice(QStringLiteral("app"), {QStringLiteral("study"), QStringLiteral("clock")}, QStringLiteral("卸载哪个"))},
         QStringLiteral("app"),
         QStringLiteral("study"),
         {{QStringLiteral("study"), {A::uninstallStudy}, Flow::inTurn, QStringLiteral("已卸载"),
           QStringLiteral("Brevant没卸载成")},
          {QStringLiteral("clock"), {A::clockUninstall}, Flow::inTurn, QStringLiteral("已卸载翻页时钟"),
           QStringLiteral("翻页时钟没卸载成"), true, {}, {}, true}}},
        {QStringLiteral("open_app"),
         QStringLiteral("在电视上打开已经装好的应用"),
         {choice(QStringLiteral("app"), {QStringLiteral("study"), QStringLiteral("clock")}, QStringLiteral("打开哪个"))},
         QStringLiteral("app"),
         QStringLiteral("study"),
         {{QStringLiteral("study"), {A::launchStudy}, Flow::inTurn, QStringLiteral("已打开电视上的Brevant"),
           QStringLiteral("Brevant没打开")},
          {QStringLiteral("clock"), {A::clockShow}, Flow::clockThere, QStringLiteral("已在电视上打开翻页时钟"),
           QStringLiteral("翻页时钟没打开")}}},
        {QStringLiteral("set_adblock"),
         QStringLiteral("打开或关闭电视的去广告"),
         {AgentArg{QStringLiteral("enabled"), Kind::boolean, {}, 0, 0, QStringLiteral("true 打开拦截，false 关闭")}},
         QStringLiteral("enabled"),
         QStringLiteral("true"),
         {{QStringLiteral("true"), {A::adBlockOn}, Flow::inTurn, QStringLiteral("✅ 广告拦截已开启"),
           QStringLiteral("广告拦截没开成")},
          {QStringLiteral("false"), {A::adBlockOff}, Flow::inTurn, QStringLiteral("已关闭广告拦截"),
           QStringLiteral("广告拦截没关成"), true, {}, {}, true}}},
        {QStringLiteral("set_screensaver"),
         QStringLiteral("设电视的屏保（quiz=做题屏保，clock=翻页时钟，off=关掉屏保）"),
         {choice(QStringLiteral("kind"), {QStringLiteral("quiz"), QStringLiteral("clock"), QStringLiteral("off")},
                 QStringLiteral("哪种屏保"))},
         QStringLiteral("kind"),
         QStringLiteral("quiz"),
         {{QStringLiteral("quiz"), {A::quizScreensaverOn}, Flow::inTurn, QStringLiteral("✅ 已开启做题屏保"),
           QStringLiteral("做题屏保没开成")},
          {QStringLiteral("clock"), {A::clockAsScreensaver}, Flow::clockFirst, QStringLiteral("✅ 已设为翻页时钟屏保"),
           QStringLiteral("翻页时钟屏保没设成")},
          {QStringLiteral("off"), {A::quizScreensaverOff}, Flow::inTurn, QStringLiteral("已关闭屏保"),
           QStringLiteral("屏保没关成"), true, {}, {}, true}}},
        {QStringLiteral("set_questions"),
         QStringLiteral("让 AI 出一套新题目并推到电视（要花 AI 额度）"),
         {choice(QStringLiteral("preset"),
                 {QStringLiteral("math100"), QStringLiteral("multiplication"), QStringLiteral("english"), QStringLiteral("idioms")},
                 QStringLiteral("math100=100 以内加减法，multiplication=乘法口诀，english=英语单词，idioms=成语")),
          integer(QStringLiteral("target"), 1, 50, QStringLiteral("每次做几题")),
          integer(QStringLiteral("minutes"), 1, 240, QStringLiteral("做对后能看几分钟"))},
         {},
         {},
         {{{}, {A::questionsPush}, Flow::writeQuestions, QStringLiteral("✅ 新题目已经推到电视"),
           QStringLiteral("题目生成好了，但推送失败"), false, {}, QStringLiteral("正在出题并推送到电视…"), true}}},
        {QStringLiteral("play_music"), QStringLiteral("在电视上放音乐"), {}, {}, {},
         {{{}, {A::musicPlay}, Flow::inTurn, QStringLiteral("✅ 电视开始放音乐"), QStringLiteral("音乐没放成")}}},
        {QStringLiteral("stop_music"), QStringLiteral("停止电视上的音乐"), {}, {}, {},
         {{{}, {A::musicStop}, Flow::inTurn, QStringLiteral("已停止音乐"), QStringLiteral("音乐没停成"), true, {}, {}, true}}},
        {QStringLiteral("clear_music"), QStringLiteral("清空电视上的歌"), {}, {}, {},
         {{{}, {A::musicClear}, Flow::inTurn, QStringLiteral("已清空电视上的音乐"), QStringLiteral("音乐没清空")}}},
        {QStringLiteral("hide_clock"), QStringLiteral("关掉屏幕上的翻页时钟"), {}, {}, {},
         {{{}, {A::clockHide, A::quizScreensaverOff}, Flow::hideClock, QStringLiteral("已关掉翻页时钟"),
           QStringLiteral("翻页时钟没关成"), true, {}, {}, true}}},
        {QStringLiteral("get_status"), QStringLiteral("查看电视现在的状态，什么都不改"), {}, {}, {},
         {{{}, {}, Flow::status, {}, {}, true, {}, QStringLiteral("正在看电视的状态…")}}},
    };
    return all;
}

const AgentAction *agentAction(const QString &name)
{
    for (const AgentAction &action : agentActions())
        if (action.name == name)
            return &action;
    return nullptr;
}

const AgentVariant *variantOf(const AgentAction &action, const QString &value)
{
    if (action.choosing.isEmpty())
        return action.variants.isEmpty() ? nullptr : &action.variants.first();
    const QString wanted = value.isEmpty() ? action.byDefault : value;
    for (const AgentVariant &variant : action.variants)
        if (variant.when == wanted)
            return &variant;
    return nullptr;
}

QString doingOf(const AgentVariant &variant)
{
    if (!variant.doing.isEmpty() || variant.steps.isEmpty())
        return variant.doing;
    return operation(variant.steps.first()).doing;
}

bool asksTheParent(const AgentVariant &variant)
{
    return variant.asksFirst || (!variant.steps.isEmpty() && operation(variant.steps.first()).asksParent);
}

bool needsBrevant(const AgentVariant &variant)
{
    return !variant.steps.isEmpty() && needsBrevant(variant.steps.first());
}

const QList<LinkModule> &linkModules()
{
    static const QList<LinkModule> all{
        {{QStringLiteral("study"), QStringLiteral("unlock")}, Tab::study, A::installAndSetUpStudy},
        {{QStringLiteral("clock"), QStringLiteral("screensaver")}, Tab::screensaver, A::clockShow, Flow::clockFirst},
        {{QStringLiteral("music")}, Tab::music, A::musicPlay},
        {{QStringLiteral("ads"), QStringLiteral("adblock")}, Tab::ads, A::adBlockOn},
    };
    return all;
}

const LinkModule *linkModule(const QString &name)
{
    for (const LinkModule &module : linkModules())
        if (module.names.contains(name))
            return &module;
    return nullptr;
}

}
