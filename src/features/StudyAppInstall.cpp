// Putting Brevant on the TV, making it the home screen, opening and removing it.
#include "app/HelperModel.h"


#include "tvlink/TvContract.h"

using S = ModelState;

namespace {

const QString kStartQuizScreen = QStringLiteral("am start -n ") + QLatin1String(Tv::Brevant::mainActivity);

// One adb call each, in this order; every word is its own argument.
QList<QStringList> setupCommands()
{
    const QString home = QLatin1String(Tv::Brevant::mainActivity);
    return {
        {"shell", "cmd", "package", "set-home-activity", home},
        {"shell", "settings", "put", "system", Tv::Setting::screenOffTimeout, "2147483647"},
        {"shell", "settings", "put", "secure", Tv::Setting::screensaverEnabled, "0"},
        {"shell", "settings", "put", "global", Tv::Setting::stayOnWhilePluggedIn, "7"},
        {"shell", "svc", "power", "stayon", "true"},
        {"shell", "am", "start", "-n", home},
    };
}

}

bool HelperModel::requireDevice()
{
    if (state_.deviceSerial)
        return true;
    set(&S::errorText, QStringLiteral("先连接电视"));
    return false;
}

QCoro::Task<> HelperModel::install()
{
    if (!requireDevice())
        co_return;
    const auto apk = apkPath();
    if (!apk) {
        set(&S::errorText, QStringLiteral("安装包丢失（App 内 Brevant.apk 不存在）"));
        co_return;
    }
    set(&S::busyMessage, QStringLiteral("正在安装到电视…"));
    set(&S::installing, true);
    const QStringList args = target({QStringLiteral("install"), QStringLiteral("-r"), QStringLiteral("-d"), *apk});
    const CmdResult result = co_await adb(args, 240, true);
    set(&S::installing, false);
    set(&S::busyMessage, QString());

    const QString t = result.text();
    if (t.contains(QLatin1String("Success"))) {
        log(LogKind::ok, QStringLiteral("安装成功"));
        set(&S::toast, QStringLiteral("安装成功"));
        co_await detectVersion();
        co_await shell(kStartQuizScreen);
    } else if (t.contains(QLatin1String("INSTALL_FAILED_UPDATE_INCOMPATIBLE"))
               || t.contains(QLatin1String("signatures do not match"))) {
        set(&S::errorText, QStringLiteral("电视上装的是别的签名的旧版本，和这个包冲突。\n用「卸载」清掉旧版再装。"));
    } else {
        set(&S::errorText, QStringLiteral("安装失败：\n") + TextUtil::lastGraphemes(t, 600));
    }
}

QCoro::Task<> HelperModel::installAll()
{
    if (!requireDevice())
        co_return;
    set(&S::errorText, std::nullopt);
    co_await install();
    if (state_.errorText)
        co_return;
    co_await applySetup();
}

QCoro::Task<> HelperModel::applySetup()
{
    if (!requireDevice())
        co_return;
    set(&S::busyMessage, QStringLiteral("正在设置电视…"));
    int failures = 0;
    for (const QStringList &command : setupCommands()) {
        const CmdResult result = co_await adb(target(command), 30, false);
        const QString t = result.text();
        if (!t.isEmpty())
            log(result.code == 0 ? LogKind::info : LogKind::warn, t);
        if (result.code != 0)
            ++failures;
    }
    set(&S::busyMessage, QString());
    if (failures > 0) {
        log(LogKind::warn, QString::number(failures) + QStringLiteral(" 条设置命令失败（老电视可能不支持「设为桌面」）"));
    } else {
        log(LogKind::ok, QStringLiteral("已设为电视桌面 + 关闭屏保 + 保持常亮"));
        set(&S::toast, QStringLiteral("设置完成"));
    }
}

QCoro::Task<> HelperModel::uninstall()
{
    if (!requireDevice())
        co_return;
    set(&S::busyMessage, QStringLiteral("正在卸载…"));
    const QStringList args = target({QStringLiteral("uninstall"), QLatin1String(Tv::Brevant::package)});
    const CmdResult result = co_await adb(args, 60, true);
    set(&S::busyMessage, QString());
    log(result.code == 0 ? LogKind::ok : LogKind::warn, result.text());
    co_await detectVersion();
}

QCoro::Task<> HelperModel::launchApp()
{
    if (!requireDevice())
        co_return;
    co_await shell(kStartQuizScreen);
}
