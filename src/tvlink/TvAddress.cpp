#include "TvAddress.h"

#include <QRegularExpression>
#include <QStringList>
#include <optional>

#include "core/TextUtil.h"

namespace TvAddress {

namespace {

const QString kExample = QStringLiteral("像 192.168.1.20（在电视的「设置 → 网络 → 当前 WiFi」里能看到）");

// Full-width forms to their ASCII ones; blanks of every kind dropped.
QString folded(const QString &typed)
{
    QString out;
    for (const QChar c : typed) {
        const char16_t u = c.unicode();
        if (TextUtil::isBlankOrLineBreak(u))
            continue;
        if (u >= 0xFF01 && u <= 0xFF5E) // full-width ASCII (digits, letters, ．：)
            out += QChar(char16_t(u - 0xFF01 + 0x21));
        else if (u == 0x3002 || u == 0xFF61) // 。 and the half-width ideographic full stop
            out += QLatin1Char('.');
        else
            out += c;
    }
    while (out.endsWith(QLatin1Char('.')))
        out.chop(1);
    return out;
}

bool isIpv4(const QString &host)
{
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 6 || !TextUtil::decimalInt64(part) || part.startsWith(QLatin1Char('+'))
            || part.startsWith(QLatin1Char('-')) || *TextUtil::decimalInt64(part) > 255)
            return false;
    }
    return true;
}

// "192.168.001.020" → "192.168.1.20": each part read as the decimal number
// the parent meant (adb's resolver would read a leading 0 as octal and reach
// another device).
QString withoutLeadingZeros(const QString &ipv4)
{
    QStringList parts = ipv4.split(QLatin1Char('.'));
    for (QString &part : parts)
        part = QString::number(*TextUtil::decimalInt64(part));
    return parts.join(QLatin1Char('.'));
}

// What a refusal quotes of the input: a few dozen characters at most.
QString quoted(const QString &part)
{
    const QString shown = TextUtil::firstGraphemes(part, 24);
    return QStringLiteral("「") + shown + (shown.size() < part.size() ? QStringLiteral("…") : QString()) + QStringLiteral("」");
}

bool looksNumeric(const QString &host)
{
    static const QRegularExpression digitsAndDots(QStringLiteral("^[0-9.]+$"));
    return digitsAndDots.match(host).hasMatch();
}

bool isHostName(const QString &host)
{
    static const QRegularExpression name(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return host.size() <= 253 && name.match(host).hasMatch();
}

// The first character an address cannot hold, as the parent typed it (the
// full-width forms that fold into one are fine).
std::optional<QChar> strangeCharacter(const QString &typed)
{
    for (const QChar c : typed) {
        const char16_t u = c.unicode();
        const char16_t ascii = u >= 0xFF01 && u <= 0xFF5E ? char16_t(u - 0xFF01 + 0x21) : u;
        const bool fine = (ascii >= u'0' && ascii <= u'9') || (ascii >= u'A' && ascii <= u'Z') || (ascii >= u'a' && ascii <= u'z')
            || ascii == u'.' || ascii == u':' || ascii == u'-' || u == 0x3002 || u == 0xFF61 || TextUtil::isBlankOrLineBreak(u);
        if (!fine)
            return c;
    }
    return std::nullopt;
}

}

std::variant<QString, Refused> normalised(const QString &typed)
{
    const QString text = folded(typed);
    if (text.isEmpty())
        return Refused{QStringLiteral("先填电视的 IP（电视设置 → 网络 → 当前 WiFi → IP 地址）")};
    // An IPv6 address: the brackets around one, or several colons with no
    // dotted address before the first.
    if (text.startsWith(QLatin1Char('['))
        || (text.count(QLatin1Char(':')) > 1 && !text.left(text.indexOf(QLatin1Char(':'))).contains(QLatin1Char('.'))))
        return Refused{QStringLiteral("这是 IPv6 地址：这里要填电视的 IPv4 地址（四段数字），") + kExample + QStringLiteral("。")};
    if (const std::optional<QChar> c = strangeCharacter(typed))
        return Refused{QStringLiteral("电视地址里有「") + *c + QStringLiteral("」：地址只能有数字、英文字母、点和冒号，") + kExample
                       + QStringLiteral("。")};
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString host = colon < 0 ? text : text.left(colon);
    if (colon >= 0) {
        const QString port = text.mid(colon + 1);
        const std::optional<qint64> number = TextUtil::decimalInt64(port);
        if (port.contains(QLatin1Char(':')) || !number || port.startsWith(QLatin1Char('+')) || *number < 1 || *number > 65535)
            return Refused{QStringLiteral("冒号后面的端口") + quoted(port)
                           + QStringLiteral("不对：端口是 1 到 65535 的数字，一般不用填（默认 5555）。")};
    }
    if (host.isEmpty())
        return Refused{QStringLiteral("冒号前面少了电视的 IP，") + kExample + QStringLiteral("。")};
    if (looksNumeric(host)) {
        if (!isIpv4(host))
            return Refused{quoted(host) + QStringLiteral("不是完整的 IP 地址：IP 地址是四段 0 到 255 的数字，") + kExample
                           + QStringLiteral("。")};
        const QString port = colon < 0 ? QString() : QStringLiteral(":") + QString::number(*TextUtil::decimalInt64(text.mid(colon + 1)));
        return withoutLeadingZeros(host) + port;
    }
    if (!isHostName(host))
        return Refused{quoted(host) + QStringLiteral("不像电视的地址，") + kExample + QStringLiteral("。")};
    const QString port = colon < 0 ? QString() : QStringLiteral(":") + QString::number(*TextUtil::decimalInt64(text.mid(colon + 1)));
    return host + port;
}

}
