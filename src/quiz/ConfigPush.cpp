// Delivering a quiz configuration to Brevant's configuration receiver.
#include "app/HelperModel.h"

#include "tvlink/TvContract.h"

using S = ModelState;

namespace {

QString broadcastCommand(const QString &json)
{
    return QStringLiteral("am broadcast -n %1 -a %2 -f %3 --es %4 ")
               .arg(QLatin1String(Tv::Brevant::configReceiver), QLatin1String(Tv::Brevant::pushConfigAction))
               .arg(Tv::Brevant::includeStoppedPackagesFlag)
               .arg(QLatin1String(Tv::Brevant::configExtra))
        + QString::fromLatin1(json.toUtf8().toBase64());
}

const QString kStartQuizScreen = QStringLiteral("am start -n ") + QLatin1String(Tv::Brevant::mainActivity);

}

QCoro::Task<> HelperModel::pushConfig()
{
    if (!state_.generated) {
        set(&S::errorText, QStringLiteral("先生成配置"));
        co_return;
    }
    if (!requireDevice())
        co_return;
    // What was generated when the push started: a generation started
    // meanwhile clears or replaces it while this push waits on the TV.
    const StudyConfig config = *state_.generated;
    set(&S::pushing, true);

    // Android confirms a broadcast even when no app receives it, so make sure
    // Brevant is there before trusting that confirmation.
    const PackageVersionRead brevant = co_await readPackageVersion(QLatin1String(Tv::Brevant::package));
    if (brevant.answered && !brevant.version) {
        set(&S::pushing, false);
        set(&S::errorText, QStringLiteral("推送失败：\n电视上没有装 Brevant，先点「一键安装」装好再推送。"));
        co_return;
    }

    const QStringList args = target({QStringLiteral("shell"), broadcastCommand(config.jsonString())});
    const CmdResult result = co_await adb(args, 40, false);
    set(&S::pushing, false);

    const QString t = result.text();
    if (!t.contains(QLatin1String("Broadcast completed"))) {
        set(&S::errorText, QStringLiteral("推送失败：\n") + TextUtil::lastGraphemes(t, 600));
        co_return;
    }
    log(LogKind::ok, QStringLiteral("配置已推送到电视"));
    set(&S::toast, QStringLiteral("已推送到电视，回电视就能看到新题目"));
    const QStringList start = target({QStringLiteral("shell"), kStartQuizScreen});
    co_await adb(start, 25, false);
}

QCoro::Task<> HelperModel::clearRemoteConfig()
{
    if (!requireDevice())
        co_return;
    const QStringList args =
        target({QStringLiteral("shell"), broadcastCommand(QString::fromUtf8(kResetConfigDocument))});
    co_await adb(args, 40, false);
    log(LogKind::info, QStringLiteral("已恢复本机出题（100 以内加减法）"));
    set(&S::toast, QStringLiteral("已恢复默认出题"));
}
