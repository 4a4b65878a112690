#include "EverydayWords.h"

#include "PlannerWords.h"

#include <span>

namespace EverydayWords {

namespace {

struct Pair {
    const char *said;
    const char *read;
};

// Longest first where one holds another (唔好 before 唔). OpenCC writes 嗰 as 𠮶.
const Pair hanWords[] = {
    {"解除安装", "卸载"}, {"移除", "卸载"},   {"唔好", "不要"},   {"唔使", "不用"},   {"唔要", "不要"},
    {"唔想", "不想"},     {"唔该", "麻烦"},   {"唔", "不"},       {"闩", "关"},       {"熄", "关"},
    {"点样", "怎么样"},   {"点解", "为什么"}, {"乜嘢", "什么"},   {"咩", "什么"},     {"系咪", "是不是"},
    {"系唔系", "是不是"}, {"边个", "哪个"},   {"边度", "哪里"},   {"几时", "什么时候"}, {"而家", "现在"},
    {"咗未", "了没"},     {"咗", "了"},       {"嘅", "的"},       {"啲", "些"},       {"有冇", "有没有"}, {"冇", "没"},
    {"睇", "看"},         {"畀", "给"},       {"俾", "给"},       {"佢哋", "他们"},   {"佢", "他"},
    {"嚟", "来"},         {"嗰", "那"},       {"𠮶", "那"},       {"呢个", "这个"},   {"呢首", "这首"},
    {"呢啲", "这些"},     {"喺", "在"},       {"攞走", "拿走"},   {"拎走", "拿走"},   {"铲", "删"},
    {"晒", "全"},         {"收埋", "收起"},    {"装返", "装回"},         {"郁", "动"},         {"搞掂", "弄好"},   {"开返", "打开"},   {"成日", "老是"},   {"乘数表", "乘法口诀"},
    {"啦", "了"},         {"喇", "了"},       {"嘞", "了"},       {"咯", "了"},       {"萤幕", "屏幕"},
    {"软体", "软件"},     {"应用程式", "应用"}, {"程式", "程序"},   {"英文", "英语"},   {"单字", "单词"},
    {"甚么", "什么"},     {"什麽", "什么"},     {"咪", "别"},       {"听日", "明天"},   {"听朝", "明早"},
    {"听晚", "明晚"},     {"琴日", "昨天"},   {"阵间", "等会儿"}, {"等阵", "等会儿"}, {"宜家", "现在"},
    {"同我", "帮我"},     {"夜晚", "晚上"},   {"设定", "设"},     {"开启", "打开"},   {"启用", "打开"},
    {"禁用", "关掉"},
};

const Pair latinWords[] = {
    {"ads", "广告"},       {"ad", "广告"},         {"advert", "广告"},    {"adverts", "广告"},
    {"advertisement", "广告"}, {"advertisements", "广告"}, {"adblock", "广告拦截"}, {"adblocker", "广告拦截"},
    {"block", "拦截"},     {"music", "音乐"},      {"song", "歌"},        {"songs", "歌"},
    {"clock", "时钟"},     {"install", "装"},      {"uninstall", "卸载"}, {"remove", "删"},
    {"delete", "删"},      {"open", "打开"},       {"close", "关"},       {"off", "关"},
    {"on", "开"},          {"stop", "停"},         {"pause", "停"},       {"play", "放"},
    {"english", "英语"},   {"clear", "清空"},   {"math", "数学"},       {"maths", "数学"},     {"screensaver", "屏保"},
    {"status", "状态"},    {"quiz", "做题"},       {"idiom", "成语"},     {"idioms", "成语"},
    {"minutes", "分钟"},   {"minute", "分钟"},     {"mins", "分钟"},      {"min", "分钟"},
    {"hour", "小时"},      {"hours", "小时"},      {"dont", "别"},        {"don't", "别"},
    {"don’t", "别"},       {"please", "请"},       {"volume", "音量"},    {"channel", "频道"},
    {"password", "密码"},  {"tonight", "今晚"},    {"tomorrow", "明天"},  {"later", "等会儿"},
    {"weekend", "周末"},   {"now", "现在"},        {"times", "乘法"},     {"kids", "孩子"},
    {"kid", "孩子"},       {"change", "换"},       {"set", "设"},         {"show", "显示"},
    {"hide", "关"},        {"playlist", "歌单"},   {"question", "题"},    {"questions", "题"},
    {"check", "查一下"},   {"words", "单词"},
};

bool isLatin(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('\'') || c == QChar(0x2019);
}

}

QString inPlannerWords(const QString &typed)
{
    // Two English words that are one of the planner's.
    QString text = typed;
    text.replace(QLatin1String("screen saver"), QLatin1String("screensaver"));
    text.replace(QLatin1String("ad block"), QLatin1String("adblock"));
    text.replace(QLatin1String("turn off"), QLatin1String("off"));
    text.replace(QLatin1String("turn on"), QLatin1String("on"));
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (isLatin(text[i]) && text[i].isLetter()) {
            qsizetype end = i;
            while (end < text.size() && isLatin(text[end]))
                ++end;
            const QStringView run = QStringView(text).mid(i, end - i);
            const QString *read = nullptr;
            for (const Pair &p : latinWords)
                if (run == QLatin1String(p.said) || run == PlannerWords::word(p.said))
                    read = &PlannerWords::word(p.read);
            out += read ? *read : run.toString();
            i = end;
            continue;
        }
        // 装咗未: 未 last of a clause asks "yet?".
        if (text[i] == QChar(0x672A) /* 未 */
            && (i + 1 == text.size() || QStringLiteral("，,。.？?！!呀啊呢").contains(text[i + 1]))) {
            out += QChar(0x6CA1); // 没
            ++i;
            continue;
        }
        static const QString firstLetters = [] {
            QString all;
            for (const Pair &p : hanWords)
                all += PlannerWords::word(p.said).front();
            return all;
        }();
        const Pair *hit = nullptr;
        qsizetype length = 0;
        for (const Pair &p : firstLetters.contains(text[i]) ? std::span<const Pair>(hanWords) : std::span<const Pair>()) {
            const QString &said = PlannerWords::word(p.said);
            if (said.size() > length && QStringView(text).mid(i).startsWith(said)) {
                hit = &p;
                length = said.size();
            }
        }
        if (hit) {
            out += PlannerWords::word(hit->read);
            i += length;
        } else {
            out += text[i++];
        }
    }
    return out;
}

}
