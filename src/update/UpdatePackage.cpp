#include "UpdatePackage.h"

#include <QDir>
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

Outcome downloadStatus(int status)
{
    if (status >= 200 && status <= 299)
        return Outcome::success();
    const QString code = QStringLiteral("（%1）").arg(status);
    if (status >= 500)
        return Outcome::failure(QStringLiteral("服务器出错") + code);
    if (status == 404 || status == 410)
        return Outcome::failure(QStringLiteral("服务器上没有这个更新包") + code);
    return Outcome::failure(QStringLiteral("服务器拒绝了下载") + code);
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

bool linkStaysInside(const QString &linkName, const QString &target)
{
    if (!entryNameSafe(linkName) || target.isEmpty() || target.startsWith(QLatin1Char('/')))
        return false;
    const QString folder = linkName.left(linkName.lastIndexOf(QLatin1Char('/')) + 1);
    const QString resolved = QDir::cleanPath(folder + target);
    return resolved != QLatin1String("..") && !resolved.startsWith(QLatin1String("../"))
        && !resolved.startsWith(QLatin1Char('/'));
}

std::optional<QString> bundleVersion(const QByteArray &infoJson)
{
    const QJsonValue version = QJsonDocument::fromJson(infoJson).object().value(QLatin1String("version"));
    if (!version.isString() || version.toString().isEmpty())
        return std::nullopt;
    return version.toString();
}

}
