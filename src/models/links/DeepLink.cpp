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

QUrl installLink(const QString &module)
{
    QUrl url(QStringLiteral("quorrel://install"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("app"), QString(module).replace(QLatin1Char('%'), QStringLiteral("%25"))
                                                  .replace(QLatin1Char('&'), QStringLiteral("%26"))
                                                  .replace(QLatin1Char('+'), QStringLiteral("%2B"))
                                                  .replace(QLatin1Char('#'), QStringLiteral("%23")));
    url.setQuery(query);
    return url;
}

}
