#include "AppPreferences.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>
#include <QThreadPool>
#include <cstdio>
#include <utility>
#include <sys/stat.h>

namespace AppPreferences {

namespace {

struct Warning {
    QMutex mutex;
    QString text;
};

Warning &setAsideWarning()
{
    static Warning instance;
    return instance;
}

// A preferences file that is no regular file (a FIFO would hang every read,
// a folder or a device would fail it) is set aside, once, before it is read.
void setAsideIfNotAFile(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return;
    const QString aside = path + QStringLiteral(".not-a-file-") + QString::number(QDateTime::currentSecsSinceEpoch());
    const bool moved = ::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0;
    QMutexLocker lock(&setAsideWarning().mutex);
    setAsideWarning().text = moved ? QStringLiteral("设置文件 ") + path + QStringLiteral(" 不是普通文件，已挪到 ") + aside
                                    + QStringLiteral("，这次用默认设置启动。")
                              : QStringLiteral("设置文件 ") + path + QStringLiteral(" 不是普通文件，也挪不走：设置不会被保存。");
}

QSettings openPreferences()
{
    // Checked on every opening (one lstat): the file can be replaced while the
    // app runs. The path is built by hand, as a QSettings object reads the file it names.
    setAsideIfNotAFile(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                       + QStringLiteral("/Quorrel/Quorrel.conf"));
    return QSettings(QStringLiteral("Quorrel"), QStringLiteral("Quorrel"));
}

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

QString takeStartWarning()
{
    openPreferences();
    QMutexLocker lock(&setAsideWarning().mutex);
    return std::exchange(setAsideWarning().text, QString());
}

void flush()
{
    writer().waitForDone();
    QMutexLocker lock(&known().mutex);
    known().values.clear();
}

}
