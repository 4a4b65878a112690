#pragma once
#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <optional>
#include <sys/stat.h>

namespace TestSupport {

// Update packages for tests: zip archives built byte by byte, so that a test
// can make one that no zip tool would (names that leave the folder, special
// files, sizes that lie), and what an unpack left on disk.

// One entry of such an archive.
struct ZipEntry {
    QByteArray name;
    QByteArray data;                   // what the entry really holds (for a link: its target)
    quint32 mode = 0100644;            // Unix type and permission bits
    bool deflated = false;             // deflate instead of store
    std::optional<quint32> declared{}; // the uncompressed size claimed, when it is not the real one

    static ZipEntry file(QByteArray name, QByteArray data, quint32 mode = 0100644)
    {
        return {std::move(name), std::move(data), mode};
    }
    static ZipEntry folder(QByteArray name, quint32 mode = 040755) { return {std::move(name), {}, mode}; }
    static ZipEntry link(QByteArray name, QByteArray target) { return {std::move(name), std::move(target), 0120777}; }
};

inline quint32 zipCrc32(const QByteArray &data)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
            t[n] = c;
        }
        return t;
    }();
    quint32 crc = 0xffffffffu;
    for (unsigned char byte : data)
        crc = table[(crc ^ byte) & 0xff] ^ (crc >> 8);
    return ~crc;
}

// Raw deflate (what zip stores), taken out of qCompress's zlib stream.
inline QByteArray rawDeflate(const QByteArray &data)
{
    const QByteArray zlib = qCompress(data, 9); // 4-byte length, 2-byte header, deflate, 4-byte Adler-32
    return zlib.mid(6, zlib.size() - 10);
}

inline QByteArray zipOf(const QList<ZipEntry> &entries)
{
    auto u16 = [](QByteArray &out, quint16 v) { out.append(char(v & 0xff)).append(char(v >> 8)); };
    auto u32 = [&](QByteArray &out, quint32 v) { u16(out, quint16(v & 0xffff)); u16(out, quint16(v >> 16)); };
    QByteArray body, central;
    for (const ZipEntry &e : entries) {
        const QByteArray stored = e.deflated ? rawDeflate(e.data) : e.data;
        const quint16 method = e.deflated ? 8 : 0;
        const quint32 offset = quint32(body.size()), crc = zipCrc32(e.data);
        const quint32 size = e.declared.value_or(quint32(e.data.size())), packed = quint32(stored.size());
        u32(body, 0x04034b50); u16(body, 20); u16(body, 0); u16(body, method); u16(body, 0); u16(body, 0);
        u32(body, crc); u32(body, packed); u32(body, size); u16(body, quint16(e.name.size())); u16(body, 0);
        body += e.name + stored;
        // Made by Unix (3), so that the mode in the high half of the external attributes counts.
        u32(central, 0x02014b50); u16(central, 0x0314); u16(central, 20); u16(central, 0); u16(central, method);
        u16(central, 0); u16(central, 0); u32(central, crc); u32(central, packed); u32(central, size);
        u16(central, quint16(e.name.size())); u16(central, 0); u16(central, 0); u16(central, 0); u16(central, 0);
        u32(central, e.mode << 16); u32(central, offset);
        central += e.name;
    }
    QByteArray zip = body + central;
    u32(zip, 0x06054b50); u16(zip, 0); u16(zip, 0); u16(zip, quint16(entries.size())); u16(zip, quint16(entries.size()));
    u32(zip, quint32(central.size())); u32(zip, quint32(body.size())); u16(zip, 0);
    return zip;
}

// The bytes of the plain files below `folder`, as they are on disk now
// (none when it does not exist).
inline qint64 bytesIn(const QString &folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        struct stat st;
        if (::lstat(QFile::encodeName(it.next()).constData(), &st) == 0 && S_ISREG(st.st_mode))
            total += st.st_size;
    }
    return total;
}

// Whatever below `folder` is neither a folder, a plain file nor a link.
inline QStringList specialFilesIn(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        struct stat st;
        if (::lstat(QFile::encodeName(it.next()).constData(), &st) == 0 && !S_ISREG(st.st_mode)
            && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode))
            found << it.filePath();
    }
    return found;
}

}
