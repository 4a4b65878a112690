#include "VersionCompare.h"

#include "core/TextUtil.h"

namespace VersionCompare {

QList<qint64> versionValue(const QString &version)
{
    QList<qint64> numbers;
    for (const QString &piece : version.split(QLatin1Char('.'), Qt::SkipEmptyParts))
        numbers.append(TextUtil::decimalInt64(piece).value_or(0));
    return numbers;
}

bool isNewer(const QString &offered, const QString &current)
{
    const QList<qint64> a = versionValue(offered);
    const QList<qint64> b = versionValue(current);
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qint64 x = a.value(i, 0);
        const qint64 y = b.value(i, 0);
        if (x != y)
            return x > y;
    }
    return false;
}

}
