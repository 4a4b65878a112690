#include "UpdatePackage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace UpdatePackage {

bool urlAllowed(const QUrl &url, bool insecureAllowed)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    if (insecureAllowed)
        return true;
    static const QRegularExpression loopbackV4(QStringLiteral("^127\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
    const QString host = url.host();
    return host == QLatin1String("localhost") || host == QLatin1String("::1") || loopbackV4.match(host).hasMatch();
}

std::optional<qint64> uncompressedTotal(const QString &zipinfoTotals)
{
    static const QRegularExpression totals(QStringLiteral("^\\s*\\d+ files?, (\\d+) bytes? uncompressed"),
                                           QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = totals.match(zipinfoTotals);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 bytes = match.captured(1).toLongLong(&ok);
    return ok ? std::optional(bytes) : std::nullopt;
}

qint64 unpackLimit(qint64 packageBytes)
{
    constexpr qint64 kMostBytes = qint64(1) << 30;
    if (packageBytes <= 0)
        return 0;
    return packageBytes > kMostBytes / 10 ? kMostBytes : packageBytes * 10;
}

bool entryNameSafe(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    for (const QString &part : name.split(QLatin1Char('/')))
        if (part == QLatin1String(".."))
            return false;
    return true;
}

std::optional<QString> bundleVersion(const QByteArray &infoJson)
{
    const QJsonValue version = QJsonDocument::fromJson(infoJson).object().value(QLatin1String("version"));
    if (!version.isString() || version.toString().isEmpty())
        return std::nullopt;
    return version.toString();
}

}
