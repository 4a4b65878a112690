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

Request requestOf(const QString &module)
{
    if (module == QLatin1String("study") || module == QLatin1String("unlock"))
        return Request::installStudy;
    if (module == QLatin1String("clock") || module == QLatin1String("screensaver"))
        return Request::showClock;
    if (module == QLatin1String("music"))
        return Request::playMusic;
    if (module == QLatin1String("ads") || module == QLatin1String("adblock"))
        return Request::blockAds;
    return Request::openStore;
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
