#include "QuizScreensaver.h"

#include "tvlink/TvContract.h"
#include "tvlink/TvReadings.h"

namespace QuizScreensaver {

QCoro::Task<State> read(TvSession tv)
{
    const QString enabled = (co_await tv.shell(Tv::settingsGet(Tv::Setting::screensaverEnabled))).text();
    const QString components = (co_await tv.shell(Tv::settingsGet(Tv::Setting::screensaverComponents))).text();
    co_return State{TvReadings::screensaverEnabled(enabled), TvReadings::settingValue(components)};
}

QCoro::Task<Change> enable(TvSession tv)
{
    co_await tv.shell(Tv::settingsPut(Tv::Setting::screensaverComponents, QLatin1String(Tv::Brevant::studyDream)));
    co_await tv.shell(Tv::settingsPut(Tv::Setting::screensaverEnabled, QStringLiteral("1")));
    co_await tv.shell(Tv::settingsPut(Tv::Setting::screensaverActivateOnSleep, QStringLiteral("1")));
    const State after = co_await read(tv);
    if (!after.on || !after.components.contains(QLatin1String("StudyDream")))
        co_return Change{Outcome::failure(QStringLiteral("屏保设置没生效，部分电视会把屏保换成自己的。")), after};
    tv.log(LogKind::ok, QStringLiteral("做题屏保已开启"));
    co_return Change{Outcome::success(QStringLiteral("屏保已开启：电视闲置后自动出题")), after};
}

QCoro::Task<Change> disable(TvSession tv)
{
    co_await tv.shell(Tv::settingsPut(Tv::Setting::screensaverEnabled, QStringLiteral("0")));
    const State after = co_await read(tv);
    tv.log(LogKind::info, QStringLiteral("屏保已关闭"));
    co_return Change{Outcome::success(QStringLiteral("屏保已关闭")), after};
}

}
