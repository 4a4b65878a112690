#include "AppPreferences.h"

#include <QHash>
#include <QMutex>
#include <QSettings>
#include <QThreadPool>

namespace AppPreferences {

namespace {

QSettings openPreferences() { return QSettings(QStringLiteral("Quorrel"), QStringLiteral("Quorrel")); }

// Every value read or written in this run, none for an absent one; the file
// is read once per key, so later reads never wait on a write in progress.
struct Known {
    QMutex mutex;
    QHash<QString, std::optional<QString>> values;
};

Known &known()
{
    static Known instance;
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
        QMutexLocker lock(&known().mutex);
        known().values.insert(key, value);
    }
    writer().start([key, value] {
        QSettings settings = openPreferences();
        if (value)
            settings.setValue(key, *value);
        else
            settings.remove(key);
    }); // written and synced as the settings object closes
}

}

std::optional<QString> value(const char *key)
{
    const QString name = QString::fromLatin1(key);
    QMutexLocker lock(&known().mutex);
    const auto seen = known().values.constFind(name);
    if (seen != known().values.cend())
        return *seen;
    const QVariant stored = openPreferences().value(name);
    const std::optional<QString> read = stored.isValid() ? std::optional(stored.toString()) : std::nullopt;
    known().values.insert(name, read);
    return read;
}

void setValue(const char *key, const QString &value) { write(QString::fromLatin1(key), value); }

void remove(const char *key) { write(QString::fromLatin1(key), std::nullopt); }

void flush()
{
    writer().waitForDone();
    QMutexLocker lock(&known().mutex);
    known().values.clear();
}

}
