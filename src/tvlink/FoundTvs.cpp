#include "FoundTvs.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <optional>

#include "core/TextUtil.h"

namespace FoundTvs {

namespace {

// Bounds on what one scan keeps, however much is announced.
constexpr int kMostAddresses = 256;
constexpr qsizetype kLongestGuid = 255;

std::optional<std::array<int, 4>> ipv4(const QString &address)
{
    static const QRegularExpression dotted(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{1,3}){3}$"));
    if (!dotted.match(address).hasMatch())
        return std::nullopt;
    std::array<int, 4> parts{};
    const QStringList split = address.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i) {
        parts[size_t(i)] = split.at(i).toInt();
        if (parts[size_t(i)] > 255)
            return std::nullopt;
    }
    return parts;
}

// How much a service's name says about the TV: the Cast friendly name most.
int nameWeight(const QString &type, const Announcement &a)
{
    if (type == QLatin1String("_googlecast._tcp"))
        return a.txt.filter(QRegularExpression(QStringLiteral("^fn="))).isEmpty() ? 1 : 4;
    if (type == QLatin1String("_androidtvremote2._tcp"))
        return 3;
    if (type == QLatin1String("_adb._tcp"))
        return 2; // "adb-<serial>…"
    return 1;     // wireless debugging's "adb-<serial>-<6 letters>"
}

// One line, whole: a break inside a name is a space, like any other blank.
QString cleaned(const QString &name)
{
    QString line = name;
    line.replace(QRegularExpression(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]+")), QStringLiteral(" "));
    return TextUtil::cleanLine(line);
}

QString nameOf(const QString &type, const Announcement &a)
{
    if (type == QLatin1String("_googlecast._tcp"))
        for (const QString &item : a.txt)
            if (item.startsWith(QLatin1String("fn=")))
                return cleaned(item.mid(3));
    return cleaned(a.name);
}

// One adb service of an address: the old one, wireless debugging's, or both
// of one device (the connect service's guid is the old one's name plus a suffix).
struct Row {
    QString adbName;
    quint16 adbPort = 0;
    QString guid;
    quint16 tlsPort = 0;
    bool is(const QString &type, const QString &name) const
    {
        if (type == QLatin1String("_adb._tcp"))
            return name == adbName || (!guid.isEmpty() && guid.startsWith(name + QLatin1Char('-')));
        return name == guid || (!adbName.isEmpty() && name.startsWith(adbName + QLatin1Char('-')));
    }
};

struct Address {
    QString address;
    QList<Row> rows;
    QString name;
    int weight = 0;
    QString pairing;
    bool announcesTv = false;
};

}

bool &loopbackForTests()
{
    static bool through = false;
    return through;
}

bool homeAddress(const QString &address)
{
    const std::optional<std::array<int, 4>> ip = ipv4(address);
    if (!ip)
        return false;
    const int a = (*ip)[0], b = (*ip)[1];
    if (a == 127)
        return loopbackForTests();
    return a != 0 && !(a == 169 && b == 254) && a < 224;
}

QList<Tv> among(const QList<Announcement> &heard)
{
    QList<Address> addresses;
    for (const Announcement &a : heard) {
        const QString type = QString(a.type).remove(QRegularExpression(QStringLiteral("\\.$")));
        if (!serviceTypes.contains(type) || !homeAddress(a.address))
            continue;
        auto at = std::find_if(addresses.begin(), addresses.end(), [&a](const Address &x) { return x.address == a.address; });
        if (at == addresses.end()) {
            if (addresses.size() >= kMostAddresses)
                continue;
            Address heard;
            heard.address = a.address;
            addresses.append(heard);
            at = addresses.end() - 1;
        }
        Address &where = *at;
        const bool plainAdb = type == QLatin1String("_adb._tcp");
        if (plainAdb || type == QLatin1String("_adb-tls-connect._tcp")) {
            auto row = std::find_if(where.rows.begin(), where.rows.end(), [&](const Row &r) { return r.is(type, a.name); });
            if (row == where.rows.end()) {
                if (where.rows.size() >= kRowsPerAddress)
                    continue; // a flood from one device
                where.rows.append(Row{});
                row = where.rows.end() - 1;
            }
            if (plainAdb) {
                row->adbName = a.name;
                row->adbPort = a.port;
            } else {
                row->guid = a.name.left(kLongestGuid);
                row->tlsPort = a.port;
            }
        }
        if (type == QLatin1String("_adb-tls-pairing._tcp") && a.port > 0)
            where.pairing = a.address + QLatin1Char(':') + QString::number(a.port);
        where.announcesTv = where.announcesTv || !plainAdb;
        const QString name = nameOf(type, a);
        if (!name.isEmpty() && nameWeight(type, a) > where.weight) {
            where.name = name;
            where.weight = nameWeight(type, a);
        }
    }
    // The TVs before other adb devices, however many of those came first.
    std::stable_partition(addresses.begin(), addresses.end(), [](const Address &x) { return x.announcesTv; });
    QList<Tv> tvs;
    for (const Address &where : std::as_const(addresses)) {
        const QList<Row> rows = where.rows.isEmpty() ? QList<Row>{Row{}} : where.rows;
        for (qsizetype i = 0; i < rows.size() && tvs.size() < kMostRows; ++i) {
            const Row &row = rows.at(i);
            Tv tv{i == 0 ? where.name : cleaned(row.adbName.isEmpty() ? row.guid : row.adbName), where.address};
            if (tv.name.isEmpty())
                tv.name = where.address;
            tv.port = row.adbPort ? row.adbPort : row.tlsPort ? row.tlsPort : quint16(5555);
            tv.guid = row.guid;
            tv.pairingAddress = where.pairing;
            tvs.append(tv);
        }
    }
    return tvs;
}

}
