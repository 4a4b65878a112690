#include "DeepLinkHandling.h"

#include "DeepLink.h"
#include "HelperModel.h"

namespace DeepLinkHandling {

QCoro::Task<> handle(HelperModel &model, QUrl url)
{
    const QString module = DeepLink::moduleOf(url);
    model.log(LogKind::info, QStringLiteral("网页请求安装模块：") + module);
    co_await model.startupLookedForTheTv();
    co_await model.refreshDevice(true);
    if (!model.state().deviceSerial) {
        model.set(&ModelState::errorText,
                  QStringLiteral("还没有连接电视。\n先在右上角填电视 IP，点「连接」（电视设置 → 网络 → 当前 WiFi → IP 地址）。"));
        co_return;
    }
    co_await model.refreshAllStates();

    switch (DeepLink::requestOf(module)) {
    case DeepLink::Request::installStudy:
        model.set(&ModelState::tab, Tab::study);
        co_await model.installAll();
        break;
    case DeepLink::Request::showClock: {
        model.set(&ModelState::tab, Tab::screensaver);
        bool installed = true;
        if (model.state().ticaraVersion == QStringLiteral("未安装"))
            installed = (co_await model.installTicara()).ok;
        if (installed)
            co_await model.startClockOverlay();
        break;
    }
    case DeepLink::Request::playMusic:
        model.set(&ModelState::tab, Tab::music);
        co_await model.playMusic();
        break;
    case DeepLink::Request::blockAds:
        model.set(&ModelState::tab, Tab::ads);
        co_await model.enableAdBlock();
        break;
    case DeepLink::Request::openStore:
        model.set(&ModelState::tab, Tab::store);
        model.notify(QStringLiteral("请在应用市场里选择要安装的应用"), false);
        break;
    }
}

}
