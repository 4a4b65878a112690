// Links from the maker's web store: switch to the module's tab and start its install or action.
#include "HelperModel.h"

#include "DeepLink.h"

using S = ModelState;

QCoro::Task<> HelperModel::handleDeepLink(QUrl url)
{
    const QString module = DeepLink::moduleOf(url);
    log(LogKind::info, QStringLiteral("网页请求安装模块：") + module);
    co_await refreshDevice(true);
    if (!state_.deviceSerial) {
        set(&S::errorText, QStringLiteral("还没有连接电视。\n先在右上角填电视 IP，点「连接」（电视设置 → 网络 → 当前 WiFi → IP 地址）。"));
        co_return;
    }
    co_await refreshAllStates();

    if (module == QLatin1String("study") || module == QLatin1String("unlock")) {
        set(&S::tab, Tab::study);
        co_await installAll();
    } else if (module == QLatin1String("clock") || module == QLatin1String("screensaver")) {
        set(&S::tab, Tab::screensaver);
        if (state_.ticaraVersion == QStringLiteral("未安装"))
            co_await installTicara();
        if (!state_.errorText)
            co_await startClockOverlay();
    } else if (module == QLatin1String("music")) {
        set(&S::tab, Tab::music);
        co_await playMusic();
    } else if (module == QLatin1String("ads") || module == QLatin1String("adblock")) {
        set(&S::tab, Tab::ads);
        co_await enableAdBlock();
    } else {
        set(&S::tab, Tab::store);
        set(&S::toast, QStringLiteral("请在应用市场里选择要安装的应用"));
    }
}
