#include "AdbKey.h"

#include <QList>
#include <QtEndian>
#include <algorithm>
#include <vector>

namespace AdbKey {

namespace {

using Words = std::vector<quint32>; // little-endian 32-bit words

// a < b, both of the same length.
bool less(const Words &a, const Words &b)
{
    for (size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i])
            return a[i] < b[i];
    return false;
}

void subtract(Words &a, const Words &b)
{
    qint64 borrow = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const qint64 d = qint64(a[i]) - b[i] - borrow;
        a[i] = quint32(d);
        borrow = d < 0 ? 1 : 0;
    }
}

// a·b·R⁻¹ mod n, R = 2^(32·len), with n0inv = −n⁻¹ mod 2³² (Montgomery).
Words montgomery(const Words &a, const Words &b, const Words &n, quint32 n0inv)
{
    const size_t len = n.size();
    Words t(len + 2, 0);
    for (size_t i = 0; i < len; ++i) {
        quint64 carry = 0;
        for (size_t j = 0; j < len; ++j) {
            const quint64 s = quint64(t[j]) + quint64(a[j]) * b[i] + carry;
            t[j] = quint32(s);
            carry = s >> 32;
        }
        quint64 s = quint64(t[len]) + carry;
        t[len] = quint32(s);
        t[len + 1] = quint32(s >> 32);
        const quint32 m = t[0] * n0inv;
        carry = (quint64(t[0]) + quint64(m) * n[0]) >> 32;
        for (size_t j = 1; j < len; ++j) {
            const quint64 u = quint64(t[j]) + quint64(m) * n[j] + carry;
            t[j - 1] = quint32(u);
            carry = u >> 32;
        }
        s = quint64(t[len]) + carry;
        t[len - 1] = quint32(s);
        t[len] = t[len + 1] + quint32(s >> 32);
        t[len + 1] = 0;
    }
    Words r(t.begin(), t.begin() + qsizetype(len));
    if (t[len] != 0 || !less(r, n))
        subtract(r, n);
    return r;
}

}

QByteArray keyText(const QByteArray &offered)
{
    QByteArray text = offered;
    while (text.endsWith('\0') || text.endsWith('\n'))
        text.chop(1);
    return text.split(' ').value(0);
}

QByteArray modulus(const QByteArray &key)
{
    const auto base64 = QByteArray::fromBase64Encoding(key, QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray raw = base64 ? *base64 : QByteArray();
    if (raw.size() < 12)
        return {};
    const quint32 len = qFromLittleEndian<quint32>(raw.constData());
    if (len == 0 || len > 256 || raw.size() != qsizetype(12 + 8 * len))
        return {};
    QByteArray n = raw.mid(8, qsizetype(4 * len)); // little-endian words, lowest first
    std::reverse(n.begin(), n.end());
    while (n.startsWith('\0'))
        n.remove(0, 1);
    return n;
}

bool verify(const QByteArray &key, const QByteArray &token, const QByteArray &signature)
{
    const auto base64 = QByteArray::fromBase64Encoding(key, QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray raw = base64 ? *base64 : QByteArray();
    if (raw.size() < 12 || token.size() != 20)
        return false;
    const char *p = raw.constData();
    const quint32 len = qFromLittleEndian<quint32>(p);
    if (len == 0 || len > 256 || raw.size() != qsizetype(12 + 8 * len) || signature.size() != qsizetype(4 * len))
        return false;
    Words n(len), rr(len), s(len);
    for (quint32 i = 0; i < len; ++i) {
        n[i] = qFromLittleEndian<quint32>(p + 8 + 4 * i);
        rr[i] = qFromLittleEndian<quint32>(p + 8 + 4 * len + 4 * i);
        s[i] = qFromBigEndian<quint32>(signature.constData() + 4 * (len - 1 - i)); // big-endian bytes
    }
    const quint32 exponent = qFromLittleEndian<quint32>(p + 8 + 8 * len);
    if ((n[0] & 1) == 0 || !less(s, n) || (exponent != 3 && exponent != 65537))
        return false;
    quint32 inverse = n[0]; // Newton's iteration for n[0]⁻¹ mod 2³²
    for (int i = 0; i < 5; ++i)
        inverse *= 2 - n[0] * inverse;
    const quint32 n0inv = 0 - inverse;

    Words x = montgomery(s, rr, n, n0inv); // s·R
    for (int i = 0; i < (exponent == 3 ? 1 : 16); ++i)
        x = montgomery(x, x, n, n0inv); // s^(2^k)·R
    x = montgomery(x, s, n, n0inv); // s^e

    // 00 01 FF…FF 00, SHA-1's DigestInfo prefix, then the token.
    static const QByteArray digestInfo = QByteArray::fromHex("3021300906052b0e03021a05000414");
    QByteArray expected = QByteArray::fromHex("0001");
    expected += QByteArray(qsizetype(4 * len) - 3 - digestInfo.size() - token.size(), char(0xff));
    expected += '\0' + digestInfo + token;
    QByteArray decoded(qsizetype(4 * len), '\0');
    for (quint32 i = 0; i < len; ++i)
        qToBigEndian(x[i], decoded.data() + 4 * (len - 1 - i));
    return decoded == expected;
}

}
