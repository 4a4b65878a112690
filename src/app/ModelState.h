#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "LogLine.h"
#include "Tab.h"
#include "agent/AgentMsg.h"
#include "quiz/StudyConfig.h"
#include "tvlink/TvReadings.h"
#include "update/UpdateInfo.h"

// Every field the window shows, in declaration order, with its type and the
// value it holds after construction (stored preferences are filled in by the
// model's constructor).
#define QRL_PUBLISHED_FIELDS(X)                                                                    \
    X(Tab, tab, Tab::agent)                                                                        \
    X(std::optional<QString>, deviceSerial, std::nullopt)                                         \
    X(QString, deviceName, QString())                                                              \
    X(QString, ip, QString())                                                                      \
    X(bool, connecting, false)                                                                     \
    X(bool, scanning, false)                                                                       \
    X(QStringList, foundServices, QStringList())                                                   \
    X(QString, installedVersion, QStringLiteral("未检测"))                                         \
    X(bool, installing, false)                                                                     \
    X(std::optional<bool>, homeTaken, std::nullopt)                                               \
    X(QString, dnsMode, QStringLiteral("未知"))                                                    \
    X(QString, dnsSpecifier, QString())                                                            \
    X(qint64, androidSdk, 0)                                                                       \
    X(QString, androidRelease, QString())                                                          \
    X(bool, adBusy, false)                                                                         \
    X(bool, screensaverOn, false)                                                                  \
    X(QString, screensaverComponents, QString())                                                   \
    X(bool, screensaverBusy, false)                                                                \
    X(QString, ticaraVersion, QStringLiteral("未检测"))                                            \
    X(bool, ticaraBusy, false)                                                                     \
    X(bool, clockOverlayRunning, false)                                                            \
    X(QStringList, musicTracks, QStringList())                                                     \
    X(bool, musicBusy, false)                                                                      \
    X(QString, apiKey, QString())                                                                  \
    X(QString, aiModel, QStringLiteral("deepseek-chat"))                                           \
    X(QString, requestText, QStringLiteral("把题目改成 100 以内加减法，每次 8 题，看 20 分钟"))    \
    X(std::optional<StudyConfig>, generated, std::nullopt)                                        \
    X(bool, generating, false)                                                                     \
    X(bool, pushing, false)                                                                        \
    X(std::optional<double>, balanceUSD, std::nullopt)                                            \
    X(std::optional<double>, usedUSD, std::nullopt)                                               \
    X(std::optional<QString>, balanceError, std::nullopt)                                         \
    X(bool, balanceQuerying, false)                                                                \
    X(bool, keyInvalid, false)                                                                     \
    X(bool, showRecharge, false)                                                                   \
    X(QList<AgentMsg>, agentMessages, QList<AgentMsg>())                                           \
    X(QString, agentInput, QString())                                                              \
    X(bool, agentBusy, false)                                                                      \
    X(QString, agentActionHint, QString())                                                         \
    X(std::optional<UpdateInfo>, update, std::nullopt)                                            \
    X(bool, updating, false)                                                                       \
    X(QString, updateProgress, QString())                                                          \
    X(QString, busyMessage, QString())                                                             \
    X(QList<LogLine>, logs, QList<LogLine>())                                                      \
    X(std::optional<QString>, toast, std::nullopt)                                                \
    X(bool, toastFailed, false)                                                                    \
    X(std::optional<QString>, errorText, std::nullopt)

struct ModelState {
#define QRL_DECLARE_FIELD(Type, name, initial) Type name = initial;
    QRL_PUBLISHED_FIELDS(QRL_DECLARE_FIELD)
#undef QRL_DECLARE_FIELD
};

enum class Field {
#define QRL_FIELD_ENUM(Type, name, initial) name,
    QRL_PUBLISHED_FIELDS(QRL_FIELD_ENUM)
#undef QRL_FIELD_ENUM
};

// The Field that names a member of ModelState.
template <typename T>
constexpr Field fieldOf(T ModelState::*member)
{
#define QRL_FIELD_LOOKUP(Type, name, initial)                                                      \
    if constexpr (std::is_same_v<T, Type>) {                                                       \
        if (member == &ModelState::name)                                                           \
            return Field::name;                                                                    \
    }
    QRL_PUBLISHED_FIELDS(QRL_FIELD_LOOKUP)
#undef QRL_FIELD_LOOKUP
    return Field::tab; // unreachable: every member of ModelState is listed
}

// Readings of the state that several views and operations share.
namespace StateRules {
// A version that was read from the TV, not one of the two placeholders.
inline bool isKnownVersion(const QString &version)
{
    return version != QStringLiteral("未安装") && version != QStringLiteral("未检测");
}
// Private DNS points at the ad-blocking resolver.
inline bool isAdBlockOn(const ModelState &s)
{
    return TvReadings::adBlockActive(s.dnsMode, s.dnsSpecifier);
}
// Brevant is on the TV, but the TV still answers the home button with its own launcher.
inline bool homeNotTaken(const ModelState &s)
{
    return isKnownVersion(s.installedVersion) && s.homeTaken == false;
}
// Which screensaver the TV starts when idle, as the parent reads it.
inline QString activeScreensaver(const ModelState &s)
{
    if (!s.screensaverOn)
        return QStringLiteral("屏保已关闭");
    if (s.screensaverComponents.contains(QLatin1String("StudyDream")))
        return QStringLiteral("做题屏保");
    if (s.screensaverComponents.contains(QLatin1String("FlipClockDream")))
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
}
