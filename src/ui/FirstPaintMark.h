#pragma once
#include <QFile>
#include <time.h>

#include "FirstFrame.h"

// For the start-up benchmark, when it asks (QRL_FIRST_PAINT_FILE), on the app
// and on its minimal counterpart alike: the monotonic clock (ns) written to
// that file once the watched widget has painted for the first time, and each
// part of the way there as a line "name ns" in the same path + ".parts".
namespace FirstPaintMark {

inline qint64 nowNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The part of the start-up called `name` has ended.
inline void part(const char *name)
{
    static const QString path = qEnvironmentVariable("QRL_FIRST_PAINT_FILE");
    if (path.isEmpty())
        return;
    QFile file(path + QStringLiteral(".parts"));
    if (file.open(QIODevice::Append))
        file.write(QByteArray(name) + ' ' + QByteArray::number(nowNs()) + '\n');
}

inline void watch(QObject *widget)
{
    const QString path = qEnvironmentVariable("QRL_FIRST_PAINT_FILE");
    if (path.isEmpty())
        return;
    FirstFrame::then(widget, [path] {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray::number(nowNs()));
    });
}

}
