#include "OrderJournal.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "core/RunLogFile.h"

namespace OrderJournal {

namespace {

constexpr qint64 kLargestFile = 64 * 1024;

// Only the operations whose cut orders are judged; named as they are on disk.
struct Named {
    TvAction action;
    const char *name;
};
constexpr Named kKept[] = {
    {TvAction::setUpStudy, "setUpStudy"},
    {TvAction::installAndSetUpStudy, "installAndSetUpStudy"},
    {TvAction::adBlockOn, "adBlockOn"},
};

std::optional<TvAction> actionNamed(const QString &name)
{
    for (const Named &n : kKept)
        if (QLatin1String(n.name) == name)
            return n.action;
    return std::nullopt;
}

QString nameOf(TvAction action)
{
    for (const Named &n : kKept)
        if (n.action == action)
            return QLatin1String(n.name);
    return QString();
}

}

QList<Entry> parse(const QByteArray &document)
{
    QList<Entry> entries;
    const QJsonArray orders = QJsonDocument::fromJson(document).object().value(QLatin1String("orders")).toArray();
    for (const QJsonValue &value : orders) {
        const QJsonObject o = value.toObject();
        const QString serial = o.value(QLatin1String("serial")).toString();
        const std::optional<TvAction> action = actionNamed(o.value(QLatin1String("action")).toString());
        if (serial.isEmpty() || serial.size() > 256 || !action)
            continue;
        Entry entry{serial, *action, std::nullopt, o.value(QLatin1String("dnsSpecifier")).toString().left(253)};
        if (o.value(QLatin1String("dnsMode")).isString())
            entry.dnsMode = o.value(QLatin1String("dnsMode")).toString().left(32);
        entries.append(entry);
    }
    return entries;
}

QByteArray serialize(const QList<Entry> &entries)
{
    QJsonArray orders;
    for (const Entry &e : entries) {
        if (nameOf(e.action).isEmpty())
            continue;
        QJsonObject o{{"serial", e.serial}, {"action", nameOf(e.action)}, {"dnsSpecifier", e.dnsSpecifier}};
        if (e.dnsMode)
            o.insert(QStringLiteral("dnsMode"), *e.dnsMode);
        orders.append(o);
    }
    return QJsonDocument(QJsonObject{{"orders", orders}}).toJson(QJsonDocument::Compact);
}

QString path() { return QDir(RunLogFile::defaultFolder()).filePath(QStringLiteral("orders-running.json")); }

QList<Entry> load()
{
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestFile)
        return {};
    return parse(file.read(kLargestFile));
}

void store(const QList<Entry> &entries)
{
    if (entries.isEmpty()) {
        QFile::remove(path());
        return;
    }
    QDir().mkpath(QFileInfo(path()).path());
    QSaveFile file(path());
    if (file.open(QIODevice::WriteOnly) && file.write(serialize(entries)) >= 0)
        file.commit();
}

}
