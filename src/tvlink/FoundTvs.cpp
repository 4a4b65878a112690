#include "FoundTvs.h"

#include <QRegularExpression>

#include "core/TextUtil.h"

namespace FoundTvs {

namespace {

constexpr qsizetype kLongestName = 40;

bool isIpv4(const QString &address)
{
    static const QRegularExpression dotted(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{1,3}){3}$"));
    if (!dotted.match(address).hasMatch())
        return false;
    for (const QString &part : address.split(QLatin1Char('.')))
        if (part.toInt() > 255)
            return false;
    return true;
}

// How much a service's name says about the TV: the Cast friendly name most.
int nameWeight(const Announcement &a)
{
    if (a.type.startsWith(QLatin1String("_googlecast")))
        return a.txt.filter(QRegularExpression(QStringLiteral("^fn="))).isEmpty() ? 1 : 4;
    if (a.type.startsWith(QLatin1String("_androidtvremote2")))
        return 3;
    return 2; // adb's own: "adb-<serial>…"
}

QString nameOf(const Announcement &a)
{
    QString name = a.name;
    if (a.type.startsWith(QLatin1String("_googlecast")))
        for (const QString &item : a.txt)
            if (item.startsWith(QLatin1String("fn=")))
                name = item.mid(3);
    // One line: a break inside a name is a space, like any other blank.
    name.replace(QRegularExpression(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]+")), QStringLiteral(" "));
    return TextUtil::shownLine(name, kLongestName);
}

}

QList<Tv> among(const QList<Announcement> &heard)
{
    QList<Tv> tvs;
    QList<int> weights;
    for (const Announcement &a : heard) {
        const QString type = QString(a.type).remove(QRegularExpression(QStringLiteral("\\.$")));
        if (!isIpv4(a.address) || !serviceTypes.contains(type))
            continue;
        qsizetype at = -1;
        for (qsizetype i = 0; i < tvs.size(); ++i)
            if (tvs.at(i).address == a.address)
                at = i;
        if (at < 0) {
            tvs.append(Tv{QString(), a.address});
            weights.append(0);
            at = tvs.size() - 1;
        }
        Tv &tv = tvs[at];
        const QString name = nameOf(a);
        if (!name.isEmpty() && nameWeight(a) > weights.at(at)) {
            tv.name = name;
            weights[at] = nameWeight(a);
        }
        if (type == QLatin1String("_adb._tcp") && a.port > 0)
            tv.port = a.port;
    }
    for (Tv &tv : tvs)
        if (tv.name.isEmpty())
            tv.name = tv.address;
    return tvs;
}

}
