#include "LocalPlanner.h"

#include <initializer_list>

namespace LocalPlanner {

namespace {

bool hasAny(const QString &sentence, std::initializer_list<const char *> words)
{
    for (const char *word : words)
        if (sentence.contains(QString::fromUtf8(word)))
            return true;
    return false;
}

Plan act(const char *reply, const char *action, QJsonObject args = {})
{
    return Plan{QString::fromUtf8(reply), QString::fromLatin1(action), std::move(args)};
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

}

Plan localPlan(const QString &s)
{
    const bool off = hasAny(s, {"关掉", "关闭", "取消", "别拦", "恢复"});

    if (hasAny(s, {"广告"}))
        return off ? act("好，我把广告拦截关掉，DNS 恢复默认。", "set_adblock", {{"enabled", false}})
                   : act("好，我把电视的私人 DNS 换成广告拦截，重启也不会掉。", "set_adblock", {{"enabled", true}});
    if (hasAny(s, {"卸载"}))
        return hasAny(s, {"时钟"}) ? act("好，把翻页时钟卸掉。", "uninstall_app", {{"app", "clock"}})
                                   : act("好，把Brevant卸掉。", "uninstall_app", {{"app", "study"}});
    if (hasAny(s, {"时钟", "翻页"}))
        return off ? act("好，把时钟关掉。", "set_screensaver", {{"kind", "off"}})
                   : act("我给它装上翻页时钟，悬浮显示，不影响放音乐。", "install_app", {{"app", "clock"}});
    if (hasAny(s, {"音乐", "歌"}))
        return off ? act("好，停止播放。", "stop_music") : act("好，让电视开始放音乐。", "play_music");
    if (hasAny(s, {"题", "数学", "口诀", "英语", "成语"}))
        return act("好，我把题目换掉，推到电视上。", "set_questions",
                   {{"preset", questionPreset(s)}, {"target", 8}, {"minutes", 20}});
    if (hasAny(s, {"屏保"}))
        return off ? act("好，把屏保关掉。", "set_screensaver", {{"kind", "off"}})
                   : act("好，开启做题屏保。", "set_screensaver", {{"kind", "quiz"}});
    if (hasAny(s, {"学习", "孩子", "锁"}))
        return act("我给电视装「Brevant」，做对题才能看，家长密码 5293。", "install_app", {{"app", "study"}});
    if (hasAny(s, {"状态", "情况", "连上", "什么电视"}))
        return act("我查一下。", "get_status");
    if (hasAny(s, {"装"}))
        return Plan{QStringLiteral("你想装哪个？翻页时钟、Brevant、电视音乐，说一个就行。"), std::nullopt, {}};
    return Plan{QStringLiteral("我现在连不上 AI 服务，但常用的操作我还能做：去广告、装应用、换题目、放音乐、查状态。你说一句就行。"),
                std::nullopt, {}};
}

}
