#pragma once
#include <QFile>
#include <time.h>

#include "FirstFrame.h"

// Writes the monotonic clock (ns) to the file named by QRL_FIRST_PAINT_FILE
// once the watched widget has painted for the first time. Used by the
// start-up benchmark on the app and on its minimal counterpart alike.
namespace FirstPaintMark {

inline void watch(QObject *widget)
{
    const QString path = qEnvironmentVariable("QRL_FIRST_PAINT_FILE");
    if (path.isEmpty())
        return;
    FirstFrame::then(widget, [path] {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray::number(qint64(now.tv_sec) * 1000000000 + now.tv_nsec));
    });
}

}
