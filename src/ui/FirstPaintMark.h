#pragma once
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <time.h>

// Writes the monotonic clock (ns) to the file named by QRL_FIRST_PAINT_FILE
// once the watched widget has painted for the first time. Used by the
// start-up benchmark on the app and on its minimal counterpart alike.
class FirstPaintMark : public QObject {
public:
    static void watch(QObject *widget)
    {
        const QString path = qEnvironmentVariable("QRL_FIRST_PAINT_FILE");
        if (!path.isEmpty())
            widget->installEventFilter(new FirstPaintMark(path, widget));
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            // Stamped once the paint has run to its end.
            QTimer::singleShot(0, this, [this] {
                timespec now;
                clock_gettime(CLOCK_MONOTONIC, &now);
                QFile file(path_);
                if (file.open(QIODevice::WriteOnly))
                    file.write(QByteArray::number(qint64(now.tv_sec) * 1000000000 + now.tv_nsec));
            });
        }
        return false;
    }

private:
    FirstPaintMark(QString path, QObject *parent) : QObject(parent), path_(std::move(path)) {}
    QString path_;
    bool done_ = false;
};
