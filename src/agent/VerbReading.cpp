#include "VerbReading.h"

#include "PlannerWords.h"

namespace VerbReading {

namespace {

struct Entry {
    const char *word;
    Verb verb;
};

// The longest entry at a place wins: 放着 keeps, 放 plays; 出来 shows, 出 asks questions.
const Entry verbs[] = {
    {"关", off},        {"停", off},        {"取消", off},      {"去掉", off},      {"拿掉", off},
    {"拿走", off},      {"拿下", off},      {"撤", off},        {"弄没", off},      {"搞没", off},
    {"整没", off},      {"隐藏", off},      {"收起", off},      {"收掉", off},      {"藏起", off},
    {"去除", off},      {"消掉", off},      {"弄走", off},      {"搞走", off},      {"拿开", off},
    {"弄掉", off},      {"搞掉", off},      {"移走", off},      {"移开", off},      {"卸", gone},       {"卸载", gone},     {"删", wipe},       {"删除", wipe},       {"清", wipe},       {"清空", wipe},
    {"清掉", wipe},     {"清除", wipe},     {"清理", wipe},     {"打开", on},       {"开", on},
    {"启动", on},       {"点开", on},       {"进入", on},       {"运行", on},       {"显示", on},
    {"恢复", on},       {"出来", on},       {"调出", on},       {"装", install},    {"下载", install},  {"整上", install},  {"弄上", install},  {"搞上", install},
    {"要个", install},  {"要一个", install}, {"弄到", on},      {"放到", on},
    {"搞点", play},     {"弄点", play},     {"整点", play},     {"搞个", install},  {"弄个", install},
    {"整个", install},  {"放", play},       {"播", play},       {"听", play},       {"来首", play},     {"来点", play},
    {"来几", play},     {"来个", play},     {"来些", play},     {"来一首", play},   {"来一套", play},   {"来套", play},     {"来道", play},   {"唱", play},
    {"换", change},     {"改", change},     {"设", change},     {"调成", change},   {"调到", change},   {"调为", change},   {"变成", change},
    {"弄成", change},   {"搞成", change},   {"整成", change},   {"转", change},     {"切", change},
    {"拦", block},      {"屏蔽", block},    {"过滤", block},    {"挡", block},      {"去广告", block},
    {"看", see},        {"见", see},        {"出", doIt},       {"做", doIt},       {"答", doIt},
    {"练", doIt},       {"背", doIt},       {"留", keep},       {"保留", keep},     {"保持", keep},
    {"继续", keep},     {"维持", keep},     {"照旧", keep},     {"不变", keep},     {"开着", keep},
    {"放着", keep},     {"放那儿", keep},   {"放那里", keep},   {"放这儿", keep},     {"放在那", keep},   {"就这样", keep},   {"原样", keep},
    {"动", touch},      {"碰", touch},      {"管", touch},
    // 设置 is the settings, 设置成 a change.
    {"设置", touch},    {"设置成", change}, {"设置为", change}, {"设为", change},
};

struct Refusal {
    const char *word;
    bool neverAsked; // 没让你, 不是: no "no more" read from it
};

// Refusals for now (先别, 暂时不要) stop what goes on when said with 了 or 再
// (先别放歌了); the parent saying it was never asked (没让你, 不是) stops nothing.
const Refusal refusals[] = {
    {"别", false},      {"不要", false},     {"不用", false},    {"不想", false},    {"不需要", false},
    {"不必", false},    {"甭", false},       {"勿", false},      {"不许", false},    {"不准", false},
    {"用不着", false},  {"不让", false},     {"没必要", false},  {"无需", false},    {"不能", false},
    {"不", false},      {"千万别", false},   {"千万不要", false}, {"先别", false},    {"先不要", false},
    {"先不用", false},  {"暂时不要", false}, {"暂时别", false},  {"暂时不用", false}, {"没说要", true},
    {"没说", true},     {"没让", true},      {"没叫", true},     {"不是让", true},   {"不是叫", true},
    {"不是要", true},   {"不是", true},      {"谁让", true},     {"谁叫", true},     {"没要", true},
};

// What follows 不 in a verb's ending: 打不开, 装不上, 关不掉.
const QString &endings()
{
    static const QString all = QString::fromUtf8("开上了到掉动下出完起见懂好住来去");
    return all;
}

qsizetype verbAt(QStringView words, qsizetype i, Verb *verb)
{
    static const QString firstLetters = [] {
        QString all;
        for (const Entry &e : verbs)
            all += PlannerWords::word(e.word).front();
        return all;
    }();
    if (!firstLetters.contains(words[i]))
        return 0;
    qsizetype length = 0;
    for (const Entry &e : verbs) {
        const QString &w = PlannerWords::word(e.word);
        if (w.size() > length && words.mid(i).startsWith(w)) {
            length = w.size();
            *verb = e.verb;
        }
    }
    return length;
}

// A refusal at i: its length, or 0. Bare 不 refuses only the verb right
// after it (不听, 不装), not a verb's ending (打不开, 受不了).
qsizetype refusalAt(QStringView words, qsizetype i, bool *neverAsked)
{
    static const QString firstLetters = [] {
        QString all;
        for (const Refusal &r : refusals)
            all += PlannerWords::word(r.word).front();
        return all;
    }();
    if (!firstLetters.contains(words[i]))
        return 0;
    // 能不能, 要不要, 可不可以: asking, not refusing.
    if (words[i] == QChar(0x4E0D) /* 不 */ && i > 0 && i + 1 < words.size() && words[i - 1] == words[i + 1])
        return 0;
    qsizetype length = 0;
    for (const Refusal &r : refusals) {
        const QString &w = PlannerWords::word(r.word);
        if (w.size() > length && words.mid(i).startsWith(w)) {
            length = w.size();
            *neverAsked = r.neverAsked;
        }
    }
    if (length == 1 && words[i] == QChar(0x4E0D) /* 不 */) {
        Verb v;
        const bool verbAfter = i + 1 < words.size() && verbAt(words, i + 1, &v) > 0;
        const bool anEnding = i > 0 && words[i - 1].script() == QChar::Script_Han && i + 1 < words.size()
            && endings().contains(words[i + 1]);
        if (!verbAfter || anEnding || verbAt(words, i, &v) > 0) // 不变 is a verb of its own
            return 0;
    }
    return length;
}

// A verb that tells what was done, not what to do: 装过, 放的歌, 已经关了,
// 昨天装了 (but 昨天装的那个卸了吧 asks for the removal).
bool toldOfBefore(QStringView words, qsizetype at, qsizetype end)
{
    const QChar next = end < words.size() ? words[end] : QChar();
    if (next == QChar(0x8FC7) /* 过 */ || next == QChar(0x7684) /* 的 */)
        return true;
    if (words.left(at).contains(PlannerWords::word("已经")))
        return true;
    // 一卸他就偷看, 要是关了就没法看: a condition told, not an order.
    if (words.mid(end).contains(QChar(0x5C31) /* 就 */)
        && ((at > 0 && words[at - 1] == QChar(0x4E00) /* 一 */)
            || PlannerWords::hasAny(words.left(at), {"如果", "要是", "万一", "假如", "一旦"})))
        return true;
    // 学习锁装了以后孩子乖多了: what followed it.
    const QStringView after = words.mid(end, 4);
    if (after.contains(PlannerWords::word("以后")) || after.contains(PlannerWords::word("之后")))
        return true;
    const bool past = PlannerWords::hasAny(words, {"昨天", "前天", "刚才", "刚刚", "上次", "之前", "以前", "上周", "去年", "自从", "自打"});
    const QChar afterLe = end + 1 < words.size() ? words[end + 1] : QChar();
    return past && next == QChar(0x4E86) /* 了 */ && !QStringLiteral("吧啊呀呗").contains(afterLe);
}

}

Reading read(QStringView words)
{
    Reading r;
    bool pending = false, pendingNeverAsked = false, pendingAgain = false;
    qsizetype pendingEnd = 0;
    const QChar le(0x4E86); // 了
    const QChar again(0x518D); // 再
    const auto endRefusal = [&](qsizetype upTo) {
        if (!pending)
            return;
        r.refusalAlone = true;
        if (words.mid(pendingEnd, upTo - pendingEnd).contains(le))
            r.noLongerWanted = true;
        pending = false;
    };
    static const QString stops = QString::fromUtf8("，,。.；;！!？?");
    for (qsizetype i = 0; i < words.size();) {
        if (stops.contains(words[i])) {
            endRefusal(i); // 时钟不要了，卸了吧: the refusal ends with its clause
            ++i;
            continue;
        }
        Verb verb = off;
        const qsizetype verbLength = verbAt(words, i, &verb);
        bool neverAsked = false;
        qsizetype refusalLength = refusalAt(words, i, &neverAsked);
        if (verbLength > refusalLength) // 不变 keeps
            refusalLength = 0;
        if (refusalLength > 0) {
            endRefusal(i);
            pending = true;
            pendingNeverAsked = neverAsked;
            pendingAgain = i + refusalLength < words.size() && words[i + refusalLength] == again;
            pendingEnd = i + refusalLength;
            i += refusalLength;
            continue;
        }
        if (verbLength == 0) {
            // 打不开, 登不上: the ending after 不 is no verb of its own.
            const bool anEnding = words[i] == QChar(0x4E0D) && i > 0 && words[i - 1].script() == QChar::Script_Han
                && i + 1 < words.size() && endings().contains(words[i + 1]);
            i += anEnding ? 2 : 1;
            continue;
        }
        const qsizetype end = i + verbLength;
        // 放不出来, 关不掉, 装不上: what cannot be done, not an order.
        if (end + 1 < words.size() && (words[end] == QChar(0x4E0D) /* 不 */ || words[end] == QChar(0x6CA1) /* 没 */)
            && endings().contains(words[end + 1])) {
            i = end + 2;
            continue;
        }
        // 广告拦截 names the blocker (不要把广告拦截关掉, 广告拦截好像没用); 把广告屏蔽了 blocks.
        const bool afterAds = verb == block && i >= 2 && words.mid(i - 2, 2) == PlannerWords::word("广告");
        const bool ba = i >= 3 && words[i - 3] == QChar(0x628A); // 把
        const bool blockerNamed = afterAds
            && ((pending && hasVerb(words.mid(end)))
                || (!ba && end < words.size() && words[end].script() == QChar::Script_Han
                    && !QStringLiteral("了掉一住吧起呗啊呀吗么嘛呢下").contains(words[end])));
        if (blockerNamed) {
            i = end;
            continue;
        }
        if (!pending && toldOfBefore(words, i, end)) {
            i = end;
            continue;
        }
        if (pending) {
            r.refused |= verb;
            // 别再放了, 别让时钟一直显示, 不想听歌了.
            const QStringView between = words.mid(pendingEnd, i - pendingEnd);
            const bool noMore = pendingAgain || words.mid(i + verbLength).contains(le)
                || PlannerWords::hasAny(between, {"一直", "老是", "总是", "老"});
            if ((verb & goingOn) && noMore && !pendingNeverAsked)
                r.stopped |= verb;
            pending = false;
        } else {
            r.asked |= verb;
        }
        i += verbLength;
    }
    endRefusal(words.size());
    return r;
}

bool hasVerb(QStringView words)
{
    bool neverAsked = false;
    Verb verb;
    for (qsizetype i = 0; i < words.size(); ++i)
        if (verbAt(words, i, &verb) > 0 || refusalAt(words, i, &neverAsked) > 0)
            return true;
    return false;
}

qsizetype firstRefusal(QStringView words, qsizetype from)
{
    bool neverAsked = false;
    Verb verb;
    for (qsizetype i = qMax<qsizetype>(from, 0); i < words.size(); ++i)
        if (refusalAt(words, i, &neverAsked) > 0 && verbAt(words, i, &verb) == 0)
            return i;
    return -1;
}

int otherWords(QStringView words)
{
    static const QString small = QString::fromUtf8("了吧啊呀哇哦喔呢嘛么的得地就行好直接都全给把它他她先再也还是一下掉上来去起着过算对可以要请帮我你们那这个些快赶紧马上立刻");
    int count = 0;
    bool neverAsked = false;
    for (qsizetype i = 0; i < words.size();) {
        Verb verb;
        const qsizetype length = qMax(verbAt(words, i, &verb), refusalAt(words, i, &neverAsked));
        if (length > 0) {
            i += length;
            continue;
        }
        if (words[i].script() == QChar::Script_Han && !small.contains(words[i]))
            ++count;
        ++i;
    }
    return count;
}

}
