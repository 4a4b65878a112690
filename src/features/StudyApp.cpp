#include "StudyApp.h"

#include "HomeScreen.h"
#include "TvOriginals.h"
#include "core/TextUtil.h"
#include "tvlink/TvContract.h"
#include "tvlink/TvReadings.h"

namespace StudyApp {

namespace {

const QString kStartQuizScreen = QStringLiteral("am start -n ") + QLatin1String(Tv::Brevant::mainActivity);

QStringList putSetting(Tv::SettingName s, const char *value)
{
    return {"shell", "settings", "put", s.table, s.key, value};
}

// What the setup writes: never asleep, no screensaver, awake while plugged in
// (`svc power stayon true` writes the same setting: AC, USB and wireless, 7).
constexpr const char *kNeverSleep = "2147483647";
constexpr const char *kNoScreensaver = "0";
constexpr const char *kStayOn = "7";

// What the setup changes besides the home screen, each step with the words
// the parent reads when the TV refused it; one adb call each, in this order,
// every word its own argument.
struct Step {
    QStringList command;
    const char *label;
};
QList<Step> settingSteps()
{
    return {
        {putSetting(Tv::Setting::screenOffTimeout, kNeverSleep), "不休眠"},
        {putSetting(Tv::Setting::screensaverEnabled, kNoScreensaver), "关闭屏保"},
        {putSetting(Tv::Setting::stayOnWhilePluggedIn, kStayOn), "插电常亮"},
        {{"shell", "svc", "power", "stayon", "true"}, "保持常亮"},
    };
}

// One step, its answer in the run log; whether the TV took it. A step that
// never reached the TV (or was stopped) fails with `Why::noAnswer` (or
// cancelled): the TV refused nothing.
QCoro::Task<Outcome> runStep(TvSession tv, QStringList command)
{
    const CmdResult result = co_await tv.adb(tv.target(command), 30, false);
    if (const Outcome reached = TvReadings::readVerdict(result); !reached.ok)
        co_return reached.cancelled ? reached : Outcome::failure(reached.message, Outcome::Why::noAnswer);
    const Outcome verdict = TvReadings::commandVerdict(result);
    if (!result.text().isEmpty())
        tv.logDetail(verdict.ok ? LogKind::info : LogKind::warn, result.text());
    co_return verdict;
}

// The setup ended before its last step: stopped by the parent, or the TV
// went away. What it left is read back by whoever asked for it.
bool cutShort(const Outcome &step) { return step.cancelled || step.why == Outcome::Why::noAnswer; }

Result<bool> endedEarly(const Outcome &step)
{
    if (step.cancelled)
        return Result<bool>{step, std::nullopt};
    return Result<bool>{Outcome::failure(QStringLiteral("设置没做完：") + step.message, Outcome::Why::noAnswer), std::nullopt};
}

}

QCoro::Task<Result<AppOnTv>> readVersion(TvSession tv)
{
    const Result<std::optional<QString>> read = co_await readPackageVersion(tv, QLatin1String(Tv::Brevant::package));
    if (!read.value)
        co_return Result<AppOnTv>{read.outcome, std::nullopt};
    co_return Result<AppOnTv>::read(AppOnTv::fromVersionName(*read.value));
}

QCoro::Task<Result<Setup>> readSetup(TvSession tv)
{
    const Result<AppOnTv> version = co_await readVersion(tv);
    if (!version.value)
        co_return Result<Setup>{version.outcome, std::nullopt};
    if (!version.value->isPresent()) {
        Setup without;
        without.brevant = *version.value;
        co_return Result<Setup>::read(without);
    }
    // Asked at once: each answer waits only for its own round trip.
    QCoro::Task<std::optional<bool>> askHome = HomeScreen::isHome(tv, QLatin1String(Tv::Brevant::package));
    QCoro::Task<CmdResult> askSleep = tv.shell(Tv::settingsGet(Tv::Setting::screenOffTimeout));
    QCoro::Task<CmdResult> askSaver = tv.shell(Tv::settingsGet(Tv::Setting::screensaverEnabled));
    QCoro::Task<CmdResult> askStayOn = tv.shell(Tv::settingsGet(Tv::Setting::stayOnWhilePluggedIn));
    const std::optional<bool> home = co_await std::move(askHome);
    const CmdResult sleep = co_await std::move(askSleep);
    const CmdResult saver = co_await std::move(askSaver);
    const CmdResult stayOn = co_await std::move(askStayOn);
    if (const std::optional<Outcome> failed = TvReadings::firstFailure({&sleep, &saver, &stayOn}))
        co_return Result<Setup>{*failed, std::nullopt};
    if (!home)
        co_return Result<Setup>::failed(QStringLiteral("电视没有说哪个应用是桌面"));
    co_return Result<Setup>::read(Setup{*version.value, home, sleep.out.trimmed(), saver.out.trimmed(), stayOn.out.trimmed()});
}

QStringList undoneSteps(const Setup &setup)
{
    QStringList undone;
    if (setup.home != true)
        undone.append(QStringLiteral("设为电视的桌面"));
    if (setup.sleepTimeout != QLatin1String(kNeverSleep))
        undone.append(QStringLiteral("关掉休眠"));
    if (setup.screensaver != QLatin1String(kNoScreensaver))
        undone.append(QStringLiteral("关掉屏保"));
    // A TV runs on mains power: the AC bit (1) is what keeps it awake.
    const std::optional<qint64> stayOn = TextUtil::decimalInt64(setup.stayOn);
    if (!stayOn || (*stayOn & 1) == 0)
        undone.append(QStringLiteral("设成插电常亮"));
    return undone;
}

QCoro::Task<Result<AppOnTv>> install(TvSession tv, std::optional<QString> apk)
{
    if (!apk)
        co_return Result<AppOnTv>::failed(QStringLiteral("安装包丢失（App 内 Brevant.apk 不存在）"));
    tv.busy(QStringLiteral("正在安装到电视…"));
    const QStringList args{QStringLiteral("install"), QStringLiteral("-r"), QStringLiteral("-d"), *apk};
    const CmdResult result =
        co_await tv.adb(tv.target(args), 240, true);
    tv.busy(QString());

    // A TV that never answered: the time it was given, not an empty reason.
    if (const Outcome reached = TvReadings::readVerdict(result); !reached.ok && result.text().isEmpty())
        co_return Result<AppOnTv>{reached.led(QStringLiteral("安装失败：")), std::nullopt};
    const QString t = result.text();
    switch (TvReadings::installAnswer(t)) {
    case TvReadings::InstallAnswer::success:
        break;
    case TvReadings::InstallAnswer::signatureConflict:
        co_return Result<AppOnTv>{Outcome::failure(QStringLiteral("电视上装的是别的签名的旧版本，和这个包冲突。\n用「卸载」清掉旧版再装。"),
                                                   Outcome::Why::signatureConflict),
                                  std::nullopt};
    case TvReadings::InstallAnswer::failed:
        co_return Result<AppOnTv>::failed(TvReadings::installFailureText(t, 600));
    }
    tv.log(LogKind::ok, QStringLiteral("安装成功"));
    const Result<AppOnTv> version = co_await readVersion(tv);
    co_await tv.shell(kStartQuizScreen);
    co_return Result<AppOnTv>{Outcome::success(QStringLiteral("安装成功")), version.value};
}

QCoro::Task<Result<bool>> applySetup(TvSession tv)
{
    tv.busy(QStringLiteral("正在设置电视…"));
    // What the TV has before the first setup, so that removing Brevant can put it back.
    const QList<Tv::SettingName> changed{Tv::Setting::screenOffTimeout, Tv::Setting::screensaverEnabled,
                                         Tv::Setting::stayOnWhilePluggedIn};
    co_await TvOriginals::keep(tv, changed);
    if (const std::optional<QString> launcher = co_await HomeScreen::current(tv))
        TvOriginals::keepHome(tv.serial(), *launcher);

    const Outcome home = co_await HomeScreen::make(tv, QLatin1String(Tv::Brevant::mainActivity));
    if (cutShort(home)) {
        tv.busy(QString());
        co_return endedEarly(home);
    }
    QStringList refused;
    QString reason;
    for (const Step &step : settingSteps()) {
        const Outcome took = co_await runStep(tv, step.command);
        if (cutShort(took)) {
            tv.busy(QString());
            co_return endedEarly(took);
        }
        if (!took.ok) {
            refused.append(QString::fromUtf8(step.label));
            reason = took.message;
        }
    }
    co_await tv.shell(kStartQuizScreen);
    // Some launchers (Google TV's among them) accept the home activity and
    // ignore it: ask the TV which activity answers the home button now.
    const std::optional<QString> homeNow = co_await HomeScreen::current(tv);
    tv.busy(QString());
    std::optional<bool> homeTaken;
    if (homeNow)
        homeTaken = homeNow->startsWith(QLatin1String(Tv::Brevant::package) + QLatin1Char('/'));

    if (!refused.isEmpty()) {
        const QString summary = QStringLiteral("电视没有接受这些设置：") + refused.join(QStringLiteral("、"));
        tv.log(LogKind::warn, summary);
        co_return Result<bool>{Outcome::failure(summary + QStringLiteral("\n") + reason), homeTaken};
    }
    if (!home.ok && homeTaken != true) {
        tv.log(LogKind::warn, QStringLiteral("电视拒绝把 Brevant 设为桌面：") + home.message);
        co_return Result<bool>{Outcome::failure(QStringLiteral("这台电视只让它自己的桌面当主屏幕，Brevant 当不了桌面。\n"
                                                               "孩子按主页键会回到电视自己的桌面；从 Brevant 里打开的节目照样要先做题。")),
                               homeTaken};
    }
    if (homeTaken == false) {
        tv.log(LogKind::warn, QStringLiteral("电视的桌面还是 ") + *homeNow + QStringLiteral("，Brevant 没有接管桌面"));
        co_return Result<bool>{Outcome::failure(QStringLiteral("电视没有让 Brevant 当桌面：现在按主页键打开的还是 ") + *homeNow
                                                + QStringLiteral("。\n有的电视（如 Google TV）不让别的应用当桌面。可以在电视的"
                                                                 "「设置 → 应用 → 默认应用 → 主屏幕」里选 Brevant；没有这个选项的话，"
                                                                 "这台电视不支持，孩子按主页键就能离开做题界面。")),
                               homeTaken};
    }
    tv.log(LogKind::ok, QStringLiteral("已设为电视桌面 + 关闭屏保 + 保持常亮"));
    co_return Result<bool>{Outcome::success(QStringLiteral("设置完成")), homeTaken};
}

QCoro::Task<Result<AppOnTv>> uninstall(TvSession tv)
{
    tv.busy(QStringLiteral("正在卸载…"));
    const QStringList args{QStringLiteral("uninstall"), QLatin1String(Tv::Brevant::package)};
    const CmdResult result = co_await tv.adb(tv.target(args), 60, true);
    tv.busy(QString());
    tv.logDetail(result.code == 0 ? LogKind::ok : LogKind::warn, result.text());
    const Result<AppOnTv> version = co_await readVersion(tv);
    // A Brevant that is already gone is as removed as the parent wants it
    // (an earlier removal got through before the TV dropped).
    if (version.value && version.value->isAbsent())
        co_return Result<AppOnTv>{Outcome::success(), version.value};
    const Outcome removed = TvReadings::packageCommandVerdict(result);
    co_return Result<AppOnTv>{removed.led(QStringLiteral("卸载失败：")), version.value};
}

QCoro::Task<Outcome> launch(TvSession tv)
{
    return runOne(tv, kStartQuizScreen, QStringLiteral("打开 Brevant 失败："), QStringLiteral("已在电视上打开 Brevant"));
}

}
