#include "LinkEvents.h"

#include <QFileOpenEvent>

bool LinkEvents::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FileOpen) {
        const QUrl url = static_cast<QFileOpenEvent *>(event)->url();
        if (url.scheme().compare(QLatin1String("quorrel"), Qt::CaseInsensitive) == 0) {
            emit linkOpened(url);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
