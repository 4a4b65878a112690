#pragma once
#include <QString>
#include <array>

#include "core/Tab.h"

// How each page presents itself in the sidebar and the top bar.
struct TabInfo {
    Tab tab;
    const char *title;
    const char *symbol;
    const char *subtitle;
};

inline constexpr std::array<TabInfo, 6> kTabs{{
    {Tab::agent, "AI Agent", "sparkles", "说一句话，替你操作电视"},
    {Tab::store, "应用市场", "square.grid.2x2.fill", "装到电视上的小应用，一键安装 / 打开"},
    {Tab::ads, "去广告", "shield.lefthalf.filled", "拦掉电视 App 里的广告，一条设置长期生效"},
    {Tab::study, "Brevant", "book.closed.fill", "做题解锁看电视 · AI 改题目"},
    {Tab::screensaver, "屏保", "moon.stars.fill", "电视闲置时变成做题屏保"},
    {Tab::music, "音乐", "music.note.list", "把电脑里的音乐放到电视上播"},
}};

inline const TabInfo &tabInfo(Tab tab) { return kTabs[static_cast<size_t>(tab)]; }
