#pragma once
#include <QString>
#include <optional>

// The per-user preferences (QSettings, organisation and application "Quorrel").
// Writing the file syncs it to disk, which can take tens of milliseconds, so
// writes run in order on a thread of their own; a value written is read back
// at once, before it reached the disk, and the file is read once per key.
namespace AppPreferences {

inline constexpr const char *ipKey = "br.ip";
inline constexpr const char *modelKey = "qrl.model";
// The address the app last connected to (the typed one is `ipKey`).
inline constexpr const char *lastConnectedKey = "qrl.lastConnected";
// The guid of that TV when it is on wireless debugging (its port changes; its guid does not).
inline constexpr const char *lastGuidKey = "qrl.lastGuid";
// The window's size and place when it was last closed (Qt's saveGeometry, base64).
inline constexpr const char *windowGeometryKey = "qrl.windowGeometry";
// What each TV had before the app changed it (a JSON document).
inline constexpr const char *tvOriginalsKey = "qrl.tvOriginals";
// The key's name in the secure store, and the plain preference an earlier
// version kept it under.
inline constexpr const char *legacyApiKey = "qrl.apiKey";

std::optional<QString> value(const char *key);
void setValue(const char *key, const QString &value);
void remove(const char *key);
// Why the preferences file was set aside (it was no regular file), taken
// once; empty when it was not.
QString takeStartWarning();
// Waits until every write so far is on disk (at exit, and before reading the
// file itself); the next read reads the file again.
void flush();

}
