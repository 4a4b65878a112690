#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// What kind of music a file holds, read from its first bytes: the formats a
// TV's player plays. Pure: no I/O.
namespace MusicFiles {

// How many first bytes tell.
inline constexpr qsizetype headBytes = 64;

// "mp3", "flac", "ogg", "wav", "m4a" or "aac"; none for anything else (a
// picture, a document, a renamed file).
std::optional<QString> kindOf(const QByteArray &head);

}
