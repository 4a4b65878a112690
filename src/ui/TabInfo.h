#pragma once
#include "core/Tab.h"

// The pages as the sidebar and the top bar present them (listed in core/Tab).
using TabInfo = Tabs::Entry;
inline const std::span<const TabInfo> kTabs = Tabs::all();
inline const TabInfo &tabInfo(Tab tab) { return Tabs::entry(tab); }
