#pragma once
#include <QString>
#include <variant>

// The TV's address as a parent types it, often with a Chinese input method:
// full-width digits and 。．： , blanks anywhere, a full stop at the end.
// Pure: nothing here looks anything up.
namespace TvAddress {

struct Refused {
    QString why; // in the parent's words, naming what is wrong
    bool operator==(const Refused &) const = default;
};

// The address cleaned up ("１９２。１６８．１．２０：５５５５ " → "192.168.1.20:5555";
// "192.168.001.020" → "192.168.1.20", each part the decimal number it reads
// as), or why it is still not an IPv4 address or a host name with an
// optional port (1–65535). An empty text and an IPv6 address are refused
// too; a refusal quotes a few dozen characters of the input at most.
std::variant<QString, Refused> normalised(const QString &typed);

}
