#include "AdbWire.h"

namespace AdbWire {

QByteArray encode(const Packet &packet)
{
    QByteArray out;
    out.reserve(kHeaderSize + packet.data.size());
    putU32(out, packet.command);
    putU32(out, packet.arg0);
    putU32(out, packet.arg1);
    putU32(out, quint32(packet.data.size()));
    putU32(out, 0); // no checksum at protocol version 0x01000001
    putU32(out, packet.command ^ 0xffffffffu);
    out.append(packet.data);
    return out;
}

std::optional<Packet> takePacket(QByteArray &buffer, bool &bad)
{
    bad = false;
    if (buffer.size() < qsizetype(kHeaderSize))
        return std::nullopt;
    const char *h = buffer.constData();
    const quint32 command = getU32(h);
    if ((command ^ 0xffffffffu) != getU32(h + 20)) {
        bad = true;
        return std::nullopt;
    }
    const quint32 length = getU32(h + 12);
    if (buffer.size() < qsizetype(kHeaderSize + length))
        return std::nullopt;
    Packet packet{command, getU32(h + 4), getU32(h + 8), buffer.mid(kHeaderSize, length)};
    buffer.remove(0, kHeaderSize + length);
    return packet;
}

}
