#include "MusicFiles.h"

namespace MusicFiles {

namespace {

bool startsWith(const QByteArray &head, const char *magic) { return head.startsWith(QByteArray(magic)); }

// An MPEG audio frame header: 11 sync bits, then a layer that is not "reserved".
bool mpegFrame(const QByteArray &head)
{
    if (head.size() < 2)
        return false;
    const auto b0 = quint8(head.at(0)), b1 = quint8(head.at(1));
    return b0 == 0xFF && (b1 & 0xE0) == 0xE0 && (b1 & 0x06) != 0;
}

// An AAC ADTS header: 12 sync bits, layer 00.
bool adtsFrame(const QByteArray &head)
{
    if (head.size() < 2)
        return false;
    const auto b0 = quint8(head.at(0)), b1 = quint8(head.at(1));
    return b0 == 0xFF && (b1 & 0xF6) == 0xF0;
}

}

std::optional<QString> kindOf(const QByteArray &head)
{
    if (startsWith(head, "ID3") || mpegFrame(head))
        return QStringLiteral("mp3");
    if (adtsFrame(head))
        return QStringLiteral("aac");
    if (startsWith(head, "fLaC"))
        return QStringLiteral("flac");
    if (startsWith(head, "OggS"))
        return QStringLiteral("ogg");
    if (startsWith(head, "RIFF") && head.mid(8, 4) == "WAVE")
        return QStringLiteral("wav");
    // MP4 audio: a "ftyp" box with an audio brand.
    if (head.mid(4, 4) == "ftyp") {
        const QByteArray brand = head.mid(8, 4);
        if (brand == "M4A " || brand == "M4B " || brand == "mp42" || brand == "isom" || brand == "dash")
            return QStringLiteral("m4a");
    }
    return std::nullopt;
}

}
