#pragma once
#include <QString>
#include <optional>

// The per-user preferences (QSettings, organisation and application "Quorrel").
namespace AppPreferences {

inline constexpr const char *ipKey = "br.ip";
inline constexpr const char *modelKey = "qrl.model";
// The key's name in the secure store, and the plain preference an earlier
// version kept it under.
inline constexpr const char *legacyApiKey = "qrl.apiKey";

std::optional<QString> value(const char *key);
void setValue(const char *key, const QString &value);
void remove(const char *key);

}
