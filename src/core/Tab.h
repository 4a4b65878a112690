#pragma once
#include <QString>
#include <optional>
#include <span>

enum class Tab { agent, store, ads, study, screensaver, music };

namespace Tabs {

// One page of the window: its raw value (BR_TAB, object names), and how it
// presents itself in the sidebar and the top bar.
struct Entry {
    Tab tab;
    const char *raw;
    const char *title;
    const char *symbol;
    const char *subtitle;
};

// Every page, in the order the sidebar shows them (Ctrl+1…6).
std::span<const Entry> all();
const Entry &entry(Tab tab);

QString rawValue(Tab tab);
// The tab whose raw value equals `raw` exactly (case-sensitive), if any.
std::optional<Tab> fromRaw(const QString &raw);
}
