#include "TvOriginalsDocument.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace TvOriginals {

QMap<QString, Values> parse(const QString &document)
{
    QMap<QString, Values> all;
    const QJsonDocument json = QJsonDocument::fromJson(document.toUtf8());
    if (!json.isObject())
        return all;
    const QJsonObject tvs = json.object();
    for (auto tv = tvs.begin(); tv != tvs.end(); ++tv) {
        if (!tv.value().isObject() || tv.key().isEmpty())
            continue;
        Values values;
        const QJsonObject names = tv.value().toObject();
        for (auto it = names.begin(); it != names.end(); ++it)
            if (it.value().isString() && keepableAs(it.key(), it.value().toString()))
                values.insert(it.key(), it.value().toString());
        if (!values.isEmpty())
            all.insert(tv.key(), values);
    }
    return all;
}

QString serialize(const QMap<QString, Values> &all)
{
    QJsonObject tvs;
    for (auto tv = all.cbegin(); tv != all.cend(); ++tv) {
        if (tv.value().isEmpty())
            continue;
        QJsonObject names;
        for (auto it = tv.value().cbegin(); it != tv.value().cend(); ++it)
            names.insert(it.key(), it.value());
        tvs.insert(tv.key(), names);
    }
    return QString::fromUtf8(QJsonDocument(tvs).toJson(QJsonDocument::Compact));
}

QString nameOf(Tv::SettingName setting)
{
    return QLatin1String(setting.table) + QLatin1Char('/') + QLatin1String(setting.key);
}

namespace {
struct Known {
    QString name;
    QString label;
};
const QList<Known> &known()
{
    static const QList<Known> all{
        {QLatin1String(homeName), QStringLiteral("桌面")},
        {nameOf(Tv::Setting::screenOffTimeout), QStringLiteral("休眠时间")},
        {nameOf(Tv::Setting::stayOnWhilePluggedIn), QStringLiteral("插电常亮")},
        {nameOf(Tv::Setting::screensaverEnabled), QStringLiteral("屏保开关")},
        {nameOf(Tv::Setting::screensaverComponents), QStringLiteral("屏保程序")},
        {nameOf(Tv::Setting::screensaverActivateOnSleep), QStringLiteral("休眠时启动屏保")},
        {nameOf(Tv::Setting::privateDnsMode), QStringLiteral("私人 DNS")},
        {nameOf(Tv::Setting::privateDnsSpecifier), QStringLiteral("私人 DNS 服务器")},
    };
    return all;
}
}

QStringList names()
{
    QStringList all;
    for (const Known &k : known())
        all.append(k.name);
    return all;
}

QStringList labelsOf(const Values &values)
{
    QStringList labels;
    for (const Known &k : known())
        if (values.contains(k.name))
            labels.append(k.label);
    return labels;
}

QString labelOf(const QString &name)
{
    for (const Known &k : known())
        if (k.name == name)
            return k.label;
    return QString();
}

bool keepableAs(const QString &name, const QString &value)
{
    if (labelOf(name).isEmpty() || !keepable(value))
        return false;
    // The launcher chooser is no home screen (kept so by an earlier version).
    return name != QLatin1String(homeName) || !value.startsWith(QLatin1String("android/"));
}

bool writableAs(const QString &name, const QString &value)
{
    static const QRegularExpression number(QStringLiteral("^-?[0-9]{1,19}$"));
    static const QRegularExpression component(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*(\\.[A-Za-z0-9_]+)*/[A-Za-z0-9_.$]+$"));
    static const QRegularExpression mode(QStringLiteral("^[a-z_]{1,32}$"));
    static const QRegularExpression host(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*\\.?$"));
    const bool unset = value == QLatin1String("null");
    if (name == QLatin1String(homeName))
        return component.match(value).hasMatch() && !value.startsWith(QLatin1String("android/"));
    if (name == nameOf(Tv::Setting::screensaverComponents)) {
        if (unset || value.isEmpty())
            return true;
        for (const QString &one : value.split(QLatin1Char(',')))
            if (!component.match(one).hasMatch())
                return false;
        return true;
    }
    if (name == nameOf(Tv::Setting::privateDnsMode))
        return unset || mode.match(value).hasMatch();
    if (name == nameOf(Tv::Setting::privateDnsSpecifier))
        return unset || value.isEmpty() || (value.size() <= 253 && host.match(value).hasMatch());
    for (const Tv::SettingName s : {Tv::Setting::screenOffTimeout, Tv::Setting::stayOnWhilePluggedIn,
                                    Tv::Setting::screensaverEnabled, Tv::Setting::screensaverActivateOnSleep})
        if (name == nameOf(s))
            return unset || number.match(value).hasMatch();
    return false;
}

bool keepable(const QString &value)
{
    if (value.size() > 500)
        return false;
    for (const QChar c : value)
        if (!c.isPrint())
            return false;
    return true;
}

}
