#include "Tab.h"

#include <type_traits>

namespace Tabs {

namespace {
// In the order of Tab.
constexpr Entry kEntries[] = {
    {Tab::agent, "agent", "AI Agent", "sparkles", "说一句话，替你操作电视"},
    {Tab::store, "store", "应用市场", "square.grid.2x2.fill", "装到电视上的小应用，一键安装 / 打开"},
    {Tab::ads, "ads", "去广告", "shield.lefthalf.filled", "拦掉电视 App 里的广告，一条设置长期生效"},
    {Tab::study, "study", "Brevant", "book.closed.fill", "做题解锁看电视 · AI 改题目"},
    {Tab::screensaver, "screensaver", "屏保", "moon.stars.fill", "电视闲置时变成做题屏保"},
    {Tab::music, "music", "音乐", "music.note.list", "把电脑里的音乐放到电视上播"},
};
static_assert(std::extent_v<decltype(kEntries)> == std::size_t(Tab::music) + 1, "every Tab has its entry");

constexpr bool inOrder()
{
    for (std::size_t i = 0; i < std::extent_v<decltype(kEntries)>; ++i)
        if (std::size_t(kEntries[i].tab) != i)
            return false;
    return true;
}
static_assert(inOrder(), "entries in the order of Tab");
}

std::span<const Entry> all() { return kEntries; }

const Entry &entry(Tab tab) { return kEntries[std::size_t(tab)]; }

QString rawValue(Tab tab) { return QString::fromLatin1(entry(tab).raw); }

std::optional<Tab> fromRaw(const QString &raw)
{
    for (const Entry &e : kEntries)
        if (QLatin1String(e.raw) == raw)
            return e.tab;
    return std::nullopt;
}

}
