#include "AppPreferences.h"

#include <QHash>
#include <QMutex>
#include <QSettings>
#include <QThreadPool>

namespace AppPreferences {

namespace {

QSettings openPreferences() { return QSettings(QStringLiteral("Quorrel"), QStringLiteral("Quorrel")); }

// Writes not yet on disk, newest per key; none as a value is a removal.
struct Pending {
    QMutex mutex;
    QHash<QString, std::optional<QString>> writes;
};

Pending &pending()
{
    static Pending instance;
    return instance;
}

QThreadPool &writer()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1); // one writer keeps the writes in order
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

void write(const QString &key, const std::optional<QString> &value)
{
    {
        QMutexLocker lock(&pending().mutex);
        pending().writes.insert(key, value);
    }
    writer().start([key, value] {
        {
            QSettings settings = openPreferences();
            if (value)
                settings.setValue(key, *value);
            else
                settings.remove(key);
        } // written and synced as the settings object closes
        QMutexLocker lock(&pending().mutex);
        const auto newest = pending().writes.constFind(key);
        if (newest != pending().writes.cend() && *newest == value)
            pending().writes.erase(newest);
    });
}

}

std::optional<QString> value(const char *key)
{
    const QString name = QString::fromLatin1(key);
    {
        QMutexLocker lock(&pending().mutex);
        const auto written = pending().writes.constFind(name);
        if (written != pending().writes.cend())
            return *written;
    }
    const QVariant stored = openPreferences().value(name);
    if (!stored.isValid())
        return std::nullopt;
    return stored.toString();
}

void setValue(const char *key, const QString &value) { write(QString::fromLatin1(key), value); }

void remove(const char *key) { write(QString::fromLatin1(key), std::nullopt); }

void flush() { writer().waitForDone(); }

}
