#include "DeepLink.h"

#include <QUrlQuery>

namespace DeepLink {

QString moduleOf(const QUrl &url)
{
    const QString host = url.host().toLower();
    if (host == QLatin1String("install")) {
        const QString app = QUrlQuery(url).queryItemValue(QStringLiteral("app"), QUrl::FullyDecoded);
        if (!app.isEmpty())
            return app.toLower();
    }
    return host;
}

}
