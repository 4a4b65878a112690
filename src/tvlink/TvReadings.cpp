#include "TvReadings.h"

#include "app/TextUtil.h"

namespace TvReadings {

std::optional<QString> versionName(const QString &dumpsysOutput)
{
    const QLatin1String marker("versionName=");
    const qsizetype at = dumpsysOutput.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    const qsizetype begin = at + marker.size();
    qsizetype end = begin;
    while (end < dumpsysOutput.size() && !dumpsysOutput.at(end).isSpace())
        ++end;
    return dumpsysOutput.mid(begin, end - begin);
}

QStringList trackNames(const QString &listing)
{
    QStringList names;
    for (QString piece : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (piece.endsWith(QLatin1Char('\r')))
            piece.chop(1);
        if (!piece.isEmpty() && !piece.contains(QLatin1String("No such")))
            names.append(piece);
    }
    return names;
}

InstallAnswer installAnswer(const QString &text)
{
    if (text.contains(QLatin1String("Success")))
        return InstallAnswer::success;
    if (text.contains(QLatin1String("INSTALL_FAILED_UPDATE_INCOMPATIBLE"))
        || text.contains(QLatin1String("signatures do not match")))
        return InstallAnswer::signatureConflict;
    return InstallAnswer::failed;
}

QString settingValue(const QString &text)
{
    return text == QLatin1String("null") ? QString() : text;
}

QString dnsMode(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("未知") : text;
}

bool adBlockActive(const QString &mode, const QString &host)
{
    return mode == QLatin1String("hostname") && host.contains(QLatin1String("adguard"));
}

bool screensaverEnabled(const QString &text)
{
    return text.contains(QLatin1Char('1'));
}

qint64 sdkLevel(const QString &text)
{
    return TextUtil::decimalInt64(text).value_or(0);
}

bool broadcastCompleted(const QString &text)
{
    return text.contains(QLatin1String("Broadcast completed"));
}

bool overlayServiceListed(const QString &grepOutput)
{
    return !grepOutput.isEmpty();
}

QStringList mdnsServices(const QString &output)
{
    QStringList found;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.contains(QLatin1String("_adb")))
            found.append(QString(line).replace(QLatin1Char('\t'), QStringLiteral("  ")));
    return found;
}

}
