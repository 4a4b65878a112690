#pragma once
#include <QByteArray>
#include <QtEndian>
#include <optional>

// The adb transport's packets: a 24-byte little-endian header (command, two
// arguments, payload length, payload checksum, command ^ 0xffffffff) and the
// payload.
namespace AdbWire {

constexpr quint32 tag(const char (&s)[5])
{
    return quint32(quint8(s[0])) | quint32(quint8(s[1])) << 8 | quint32(quint8(s[2])) << 16
        | quint32(quint8(s[3])) << 24;
}

inline constexpr quint32 CNXN = tag("CNXN");
inline constexpr quint32 AUTH = tag("AUTH");
inline constexpr quint32 OPEN = tag("OPEN");
inline constexpr quint32 OKAY = tag("OKAY");
inline constexpr quint32 WRTE = tag("WRTE");
inline constexpr quint32 CLSE = tag("CLSE");
inline constexpr quint32 STLS = tag("STLS"); // wireless debugging: the rest of the connection runs in TLS
inline constexpr quint32 kVersion = 0x01000001;
inline constexpr quint32 kStlsVersion = 0x01000000;
inline constexpr quint32 kHeaderSize = 24;

struct Packet {
    quint32 command = 0;
    quint32 arg0 = 0;
    quint32 arg1 = 0;
    QByteArray data;
};

QByteArray encode(const Packet &packet);
// Takes one whole packet off the front of `buffer`. Returns none while the
// packet is incomplete; sets `bad` on a header whose magic does not match.
std::optional<Packet> takePacket(QByteArray &buffer, bool &bad);

inline void putU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
inline void putU64(QByteArray &out, quint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}
inline quint32 getU32(const char *p) { return qFromLittleEndian<quint32>(p); }

}
