#include "LinkWaits.h"

#include "DeepLink.h"
#include "features/TvCatalog.h"
#include "models/board/StateBoard.h"

QString LinkWaits::askedFor(const QUrl &url)
{
    const TvCatalog::LinkModule *module = TvCatalog::linkModule(DeepLink::moduleOf(url));
    if (!module)
        return QStringLiteral("网页上点的操作");
    return QStringLiteral("「") + TvCatalog::plainDoing(TvCatalog::operation(module->action).doing) + QStringLiteral("」");
}

LinkWaits::LinkWaits(StateBoard &board, QObject *parent) : QObject(parent), board_(board)
{
    expiry_.setInterval(1000);
    QObject::connect(&expiry_, &QTimer::timeout, this, &LinkWaits::dropExpired);
}

int &LinkWaits::waitMs()
{
    static int value = 5 * 60 * 1000;
    return value;
}

void LinkWaits::keep(QUrl url, QString forTv)
{
    for (const Waiting &w : std::as_const(waiting_))
        if (w.url == url && w.forTv == forTv)
            return; // asked for again: still the one order
    waiting_.append(Waiting{std::move(url), std::move(forTv), QDateTime::currentDateTimeUtc()});
    expiry_.start();
}

QList<QUrl> LinkWaits::takeFor(const QString &serial)
{
    QList<QUrl> taken;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (it->forTv.isEmpty() || it->forTv == serial) {
            taken.append(it->url);
            it = waiting_.erase(it);
        } else {
            ++it;
        }
    }
    if (waiting_.isEmpty())
        expiry_.stop();
    return taken;
}

void LinkWaits::dropExpired()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList dropped;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (it->since.msecsTo(now) >= waitMs()) {
            dropped.append(askedFor(it->url));
            it = waiting_.erase(it);
        } else {
            ++it;
        }
    }
    if (waiting_.isEmpty())
        expiry_.stop();
    if (dropped.isEmpty())
        return;
    const QString text = QStringLiteral("网页上点的") + dropped.join(QStringLiteral("、"))
        + QStringLiteral("没有做：电视一直没有连回来。等它连上后（右上角显示已连接），再点一次网页上的按钮。");
    board_.log(LogKind::warn, text);
    board_.alert(text);
}
