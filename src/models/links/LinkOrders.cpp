#include "LinkOrders.h"

#include "DeepLink.h"
#include "LinkWaits.h"
#include "core/TextUtil.h"
#include "features/TvCatalog.h"
#include "models/board/StateBoard.h"
#include "models/link/TvLinkModel.h"
#include "models/tv/TvFeaturesModel.h"

namespace LinkOrders {

namespace {

// The link is kept for the TV that is away (or any TV, with none known), and said so.
QString keptText(const ModelState &s, const QUrl &url)
{
    const QString what = LinkWaits::askedFor(url);
    if (!s.awayTv.isEmpty())
        return QStringLiteral("你的电视 ") + s.awayTv + QStringLiteral(" 现在连不上（可能关机、休眠或断了 WiFi）。网页上点的") + what
            + QStringLiteral("先记下了：电视连回来就接着做（") + QString::number(LinkWaits::waitMs() / 60000)
            + QStringLiteral(" 分钟内）。");
    return QStringLiteral("还没有连接电视。网页上点的") + what
        + QStringLiteral("先记下了，连上电视就接着做。\n先在右上角填电视 IP，点「连接」（电视设置 → 网络 → 当前 WiFi → IP 地址）。");
}

// What the web store asked for, in the words of what it runs and the page it opens.
QString askedFor(const QString &module)
{
    const TvCatalog::LinkModule *wanted = TvCatalog::linkModule(module);
    if (!wanted)
        return module.isEmpty() ? QStringLiteral("网页上点了「应用市场」")
                                : QStringLiteral("网页上点的「") + TextUtil::firstGraphemes(module, 24)
                                      + QStringLiteral("」这里没有，打开应用市场");
    const QString doing = TvCatalog::plainDoing(TvCatalog::operation(wanted->action).doing);
    return QStringLiteral("网页上点了「") + doing + QStringLiteral("」（「") + QString::fromUtf8(Tabs::entry(wanted->tab).title)
        + QStringLiteral("」页）");
}

}

QCoro::Task<> handle(Models m, QUrl url)
{
    const QString module = DeepLink::moduleOf(url);
    m.board.log(LogKind::info, askedFor(module));
    // The models may be gone after any wait (the app closing).
    const QPointer<StateBoard> alive(&m.board);
    co_await m.startupLookedForTheTv();
    if (alive)
        co_await m.link.refreshDevice(true);
    if (!alive)
        co_return;
    const std::optional<TvSession> tv = m.link.session();
    if (!tv) {
        if (!TvCatalog::linkModule(module)) {
            m.board.set(&ModelState::tab, Tab::store);
            m.board.notify(QStringLiteral("请在应用市场里选择要安装的应用"), false);
            co_return;
        }
        m.waits.keep(url, m.board.state().awayTv);
        m.board.alert(keptText(m.board.state(), url));
        co_return;
    }
    co_await m.tv.refreshAll();
    if (!alive)
        co_return;

    // Each order is queued on the TV like a click; the same order asked for
    // again while it waits or runs is the same order.
    const TvCatalog::LinkModule *wanted = TvCatalog::linkModule(module);
    if (!wanted) {
        m.board.set(&ModelState::tab, Tab::store);
        m.board.notify(QStringLiteral("请在应用市场里选择要安装的应用"), false);
        co_return;
    }
    m.board.set(&ModelState::tab, wanted->tab);
    if (wanted->flow == TvCatalog::AgentFlow::clockFirst) {
        TvOrder clock = clockOrder(wanted->action);
        co_await m.tv.order(*tv, std::move(clock));
    } else {
        co_await m.tv.runOn(*tv, wanted->action);
    }
}

}
