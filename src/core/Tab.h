#pragma once
#include <QString>
#include <optional>

enum class Tab { agent, store, ads, study, screensaver, music };

namespace Tabs {
QString rawValue(Tab tab);
// The tab whose raw value equals `raw` exactly (case-sensitive), if any.
std::optional<Tab> fromRaw(const QString &raw);
}
