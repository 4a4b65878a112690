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

QString nameOf(Tv::SettingName setting) { return TvCatalog::nameOf(setting); }

QStringList names()
{
    QStringList all;
    for (const TvCatalog::KeptSetting &kept : TvCatalog::keptSettings())
        all.append(kept.name);
    return all;
}

QStringList labelsOf(const Values &values)
{
    QStringList labels;
    for (const TvCatalog::KeptSetting &kept : TvCatalog::keptSettings())
        if (values.contains(kept.name))
            labels.append(kept.label);
    return labels;
}

QString labelOf(const QString &name)
{
    const TvCatalog::KeptSetting *kept = TvCatalog::keptSetting(name);
    return kept ? kept->label : QString();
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
    const TvCatalog::KeptSetting *kept = TvCatalog::keptSetting(name);
    if (!kept)
        return false;
    const bool unset = value == QLatin1String("null");
    switch (kept->form) {
    case TvCatalog::SettingForm::launcher:
        return component.match(value).hasMatch() && !value.startsWith(QLatin1String("android/"));
    case TvCatalog::SettingForm::components:
        if (unset || value.isEmpty())
            return true;
        for (const QString &one : value.split(QLatin1Char(',')))
            if (!component.match(one).hasMatch())
                return false;
        return true;
    case TvCatalog::SettingForm::modeWord:
        return unset || mode.match(value).hasMatch();
    case TvCatalog::SettingForm::hostName:
        return unset || value.isEmpty() || (value.size() <= 253 && host.match(value).hasMatch());
    case TvCatalog::SettingForm::number:
        return unset || number.match(value).hasMatch();
    }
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
