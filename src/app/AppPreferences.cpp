#include "AppPreferences.h"

#include <QSettings>

namespace AppPreferences {

#define QRL_PREFERENCES QSettings settings(QStringLiteral("Quorrel"), QStringLiteral("Quorrel"))

std::optional<QString> value(const char *key)
{
    QRL_PREFERENCES;
    const QVariant stored = settings.value(QString::fromLatin1(key));
    if (!stored.isValid())
        return std::nullopt;
    return stored.toString();
}

void setValue(const char *key, const QString &value)
{
    QRL_PREFERENCES;
    settings.setValue(QString::fromLatin1(key), value);
}

void remove(const char *key)
{
    QRL_PREFERENCES;
    settings.remove(QString::fromLatin1(key));
}

}
