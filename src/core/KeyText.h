#pragma once
#include <QString>
#include <optional>

// An AI key goes into an HTTP header as it is: it may hold printable ASCII
// only (no blanks, no line breaks, nothing else), and not too much of it.
// Pure; used wherever a key comes from (the field, the keyring, the key
// file, the resources) and where it goes out.
namespace KeyText {

inline constexpr qsizetype maxLength = 512;

// Why `key` (already trimmed) cannot be used, in the parent's words; none
// when it can. An empty key is no key, not a bad one.
std::optional<QString> problem(const QString &key);

}
