#include "Tab.h"

#include <array>

namespace Tabs {

namespace {
constexpr std::array all{Tab::agent, Tab::store, Tab::ads, Tab::study, Tab::screensaver, Tab::music};
}

QString rawValue(Tab tab)
{
    switch (tab) {
    case Tab::agent: return QStringLiteral("agent");
    case Tab::store: return QStringLiteral("store");
    case Tab::ads: return QStringLiteral("ads");
    case Tab::study: return QStringLiteral("study");
    case Tab::screensaver: return QStringLiteral("screensaver");
    case Tab::music: return QStringLiteral("music");
    }
    return {};
}

std::optional<Tab> fromRaw(const QString &raw)
{
    for (Tab tab : all)
        if (rawValue(tab) == raw)
            return tab;
    return std::nullopt;
}

}
