#pragma once
#include <QStringView>

// The verbs of a stretch of a sentence, each read as asked for or refused.
// A refusal (别, 不要, 不用, 千万别, 先别, 没说要 …) governs the first verb
// after it and no other: in 别卸学习锁，把屏保去掉 only 卸 is refused. What
// the parent refused is never read as asked.
namespace VerbReading {

enum Verb : unsigned {
    off = 1u << 0,      // 关, 停, 取消, 拿掉, 收起来
    gone = 1u << 1,     // 卸
    wipe = 1u << 2,     // 删, 清空
    on = 1u << 3,       // 开, 打开, 显示, 恢复
    install = 1u << 4,  // 装, 下载
    play = 1u << 5,     // 放, 播, 听, 来首
    change = 1u << 6,   // 换, 改, 设, 弄成
    block = 1u << 7,    // 拦, 屏蔽, 过滤, 挡
    see = 1u << 8,      // 看, 见
    doIt = 1u << 9,     // 出, 做, 答, 练, 背
    keep = 1u << 10,    // 留着, 继续, 保持, 就这么开着
    touch = 1u << 11,   // 动, 碰, 管: only ever refused (别动)
};

// Removing, clearing, hiding or turning off.
constexpr unsigned removals = off | gone | wipe;
// What is going on and can be stopped: refused with 再 or 了 (别再放了,
// 别显示时钟了) it asks for the stop.
constexpr unsigned goingOn = on | play | block | see | doIt;

struct Reading {
    unsigned asked = 0;   // said outside any refusal
    unsigned refused = 0; // governed by a refusal
    unsigned stopped = 0; // refused as "no more" (别再放了, 不想听歌了)
    bool refusalAlone = false;   // a refusal before no verb: 不要广告
    bool noLongerWanted = false; // and no longer wanted: 时钟不要了, 不要成语了

    bool asks(unsigned verbs) const { return (asked & verbs) != 0; }
    bool stops(unsigned verbs) const { return (stopped & verbs) != 0; }
};

Reading read(QStringView words);

// Whether the words hold a verb or a refusal at all.
bool hasVerb(QStringView words);

// Where the first refusal starts at or after `from`, or -1.
qsizetype firstRefusal(QStringView words, qsizetype from);

// How many Han characters the words have besides verbs, refusals and small
// words: 0 for 删掉, 给它关了吧; many for 孩子早上老是磨蹭不看时间.
int otherWords(QStringView words);

}
