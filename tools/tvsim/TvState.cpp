#include "TvState.h"

#include <QDateTime>

#include <QJsonArray>

namespace TvSim {

QString qualifiedComponent(const QString &component)
{
    const qsizetype slash = component.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return component;
    const QString package = component.left(slash);
    QString cls = component.mid(slash + 1);
    if (cls.startsWith(QLatin1Char('.')))
        cls = package + cls;
    else if (!cls.contains(QLatin1Char('.')))
        cls = package + QLatin1Char('.') + cls;
    return package + QLatin1Char('/') + cls;
}

TvState::TvState()
{
    properties.insert(QStringLiteral("ro.build.version.sdk"), QStringLiteral("30"));
    properties.insert(QStringLiteral("ro.build.version.release"), QStringLiteral("11"));
    properties.insert(QStringLiteral("ro.product.model"), model);
    system.insert(QStringLiteral("screen_off_timeout"), QStringLiteral("600000"));
    secure.insert(QStringLiteral("screensaver_enabled"), QStringLiteral("1"));
    global.insert(QStringLiteral("stay_on_while_plugged_in"), QStringLiteral("0"));
    directories.insert(QStringLiteral("/sdcard"));
}

QString TvState::front()
{
    if (!comingToFront.isEmpty() && QDateTime::currentMSecsSinceEpoch() >= frontAtMs) {
        foreground = comingToFront;
        comingToFront.clear();
    }
    return foreground;
}

int TvState::sdk() const { return properties.value(QStringLiteral("ro.build.version.sdk")).toInt(); }

QMap<QString, QString> *TvState::settingsTable(const QString &name)
{
    if (name == QLatin1String("global"))
        return &global;
    if (name == QLatin1String("secure"))
        return &secure;
    if (name == QLatin1String("system"))
        return &system;
    return nullptr;
}

bool TvState::hasComponent(const QString &component) const
{
    const QString full = qualifiedComponent(component);
    if (full == launcher)
        return true;
    const auto it = packages.constFind(full.section(QLatin1Char('/'), 0, 0));
    return it != packages.cend() && it->components.contains(full);
}

namespace {
QJsonObject mapToJson(const QMap<QString, QString> &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}
}

QJsonObject TvState::toJson() const
{
    QJsonObject packagesJson;
    for (const Package &p : packages) {
        QJsonObject package{{"versionName", p.versionName},
                            {"versionCode", p.versionCode},
                            {"signer", p.signer},
                            {"components", QJsonArray::fromStringList(p.components)}};
        if (!p.home.isEmpty())
            package.insert("home", p.home);
        packagesJson.insert(p.name, package);
    }
    QStringList services(runningServices.cbegin(), runningServices.cend());
    services.sort();
    QJsonObject filesJson;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        filesJson.insert(it.key(), it.value().size());
    return QJsonObject{
        {"model", model},
        {"global", mapToJson(global)},
        {"secure", mapToJson(secure)},
        {"system", mapToJson(system)},
        {"properties", mapToJson(properties)},
        {"packages", packagesJson},
        {"launcher", launcher},
        {"homeActivity", homeActivity},
        {"foreground", foreground},
        {"runningServices", QJsonArray::fromStringList(services)},
        {"stayOn", stayOn},
        {"appOps", mapToJson(appOps)},
        {"files", filesJson},
        {"receivedConfig", receivedConfig ? QJsonValue(*receivedConfig) : QJsonValue()},
        {"configsReceived", configsReceived},
        {"serviceLog", QJsonArray::fromStringList(serviceLog)},
        {"commandLog", QJsonArray::fromStringList(commandLog)},
    };
}

}
