#pragma once
#include <type_traits>

#include "models/fields/AgentFields.h"
#include "models/fields/AiFields.h"
#include "models/fields/LinkFields.h"
#include "models/fields/TvFields.h"
#include "models/fields/UpdateFields.h"
#include "models/fields/WindowFields.h"
#include "tvlink/TvContract.h"
#include "tvlink/TvReadings.h"

// Every field the window shows: one published state, each part of it owned
// and written by its area's model. Views read it; they never keep state.
struct ModelState : WindowFields, LinkFields, TvFields, AiFields, AgentFields, UpdateFields {
};

#define QRL_PUBLISHED_FIELDS(X)                                                                    \
    QRL_WINDOW_FIELDS(X) QRL_LINK_FIELDS(X) QRL_TV_FIELDS(X) QRL_AI_FIELDS(X) QRL_AGENT_FIELDS(X)  \
        QRL_UPDATE_FIELDS(X)

enum class Field {
#define QRL_FIELD_ENUM(Type, name, initial) name,
    QRL_PUBLISHED_FIELDS(QRL_FIELD_ENUM)
#undef QRL_FIELD_ENUM
};

// The Field that names a member of ModelState (or of one of its parts).
template <typename Part, typename T>
constexpr Field fieldOf(T Part::*member)
{
    static_assert(std::is_base_of_v<Part, ModelState> || std::is_same_v<Part, ModelState>);
#define QRL_FIELD_LOOKUP(Type, name, initial)                                                      \
    if constexpr (std::is_same_v<decltype(&ModelState::name), T Part::*>) {                        \
        if (member == &ModelState::name)                                                           \
            return Field::name;                                                                    \
    }
    QRL_PUBLISHED_FIELDS(QRL_FIELD_LOOKUP)
#undef QRL_FIELD_LOOKUP
    return Field::tab; // unreachable: every published member is listed
}

// Readings of the state that several views and operations share.
namespace StateRules {
// Private DNS points at the ad-blocking resolver.
inline bool isAdBlockOn(const ModelState &s)
{
    return TvReadings::adBlockActive(s.dnsMode, s.dnsSpecifier);
}
// Brevant is on the TV, but the TV still answers the home button with its own launcher.
inline bool homeNotTaken(const ModelState &s)
{
    return s.installedVersion.isPresent() && s.homeTaken == false;
}
// Brevant is on the TV and the TV itself said it answers the home button:
// the lock works. Never judged from the package alone.
inline bool brevantGuards(const ModelState &s)
{
    return s.installedVersion.isPresent() && s.homeTaken == true;
}
// What follows Brevant's version for the parent: whether the TV said it is home.
inline QString brevantHomeNote(const ModelState &s)
{
    if (!s.installedVersion.isPresent())
        return QString();
    if (s.homeTaken == true)
        return QStringLiteral(" · 已接管桌面");
    return s.homeTaken == false ? QStringLiteral(" · 桌面未接管") : QStringLiteral(" · 桌面没读到");
}
// Which screensaver the TV starts when idle, as the parent reads it.
inline QString activeScreensaver(const ModelState &s)
{
    if (!s.screensaverOn)
        return QStringLiteral("屏保已关闭");
    if (TvReadings::screensaverIs(s.screensaverComponents, QLatin1String(Tv::Brevant::studyDream)))
        return QStringLiteral("做题屏保");
    if (TvReadings::screensaverIs(s.screensaverComponents, QLatin1String(Tv::Ticara::dream)))
        return QStringLiteral("翻页时钟");
    return QStringLiteral("电视自带的屏保");
}
// "Android 11（API 30）"; only the API level when the version is not known.
inline QString androidVersionText(const ModelState &s)
{
    if (s.androidSdk < 1)
        return QString();
    if (s.androidRelease.isEmpty())
        return QStringLiteral("Android API ") + QString::number(s.androidSdk);
    return QStringLiteral("Android ") + s.androidRelease + QStringLiteral("（API ") + QString::number(s.androidSdk)
        + QStringLiteral("）");
}
// What is on the TV, as the agent service names it: "study", "clock", "music".
inline QStringList installedApps(const ModelState &s)
{
    QStringList apps;
    if (s.installedVersion.isPresent())
        apps.append(QStringLiteral("study"));
    if (s.ticaraVersion.isPresent())
        apps.append(QStringLiteral("clock"));
    if (!s.musicTracks.isEmpty())
        apps.append(QStringLiteral("music"));
    return apps;
}
}
