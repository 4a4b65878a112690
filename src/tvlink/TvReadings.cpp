#include "TvReadings.h"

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

}
