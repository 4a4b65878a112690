#include "ConfigPush.h"

#include "core/TextUtil.h"
#include "tvlink/TvContract.h"
#include "tvlink/PlainWords.h"
#include "tvlink/TvReadings.h"

namespace ConfigPush {

QString broadcastCommand(const QString &json)
{
    return QStringLiteral("am broadcast -n %1 -a %2 -f %3 --es %4 ")
               .arg(QLatin1String(Tv::Brevant::configReceiver), QLatin1String(Tv::Brevant::pushConfigAction))
               .arg(Tv::Brevant::includeStoppedPackagesFlag)
               .arg(QLatin1String(Tv::Brevant::configExtra))
        + QString::fromLatin1(json.toUtf8().toBase64());
}

QCoro::Task<Outcome> push(TvSession tv, StudyConfig config)
{
    // Android confirms a broadcast even when no app receives it, so make sure
    // Brevant is there before trusting that confirmation.
    const Result<std::optional<QString>> brevant = co_await readPackageVersion(tv, QLatin1String(Tv::Brevant::package));
    if (brevant.value && !*brevant.value)
        co_return Outcome::failure(QStringLiteral("推送失败：\n电视上没有装 Brevant，先点「一键安装」装好再推送。"));

    const QStringList args{QStringLiteral("shell"), broadcastCommand(config.jsonString())};
    const CmdResult result = co_await tv.adb(tv.target(args), 40, false);
    const QString t = result.text();
    if (!TvReadings::broadcastCompleted(t)) {
        tv.log(LogKind::warn, TextUtil::lastGraphemes(t, 600)); // the TV's own words, for the run log
        co_return Outcome::failure(QStringLiteral("推送失败：\n") + PlainWords::tvAnswer(result));
    }
    tv.log(LogKind::ok, QStringLiteral("配置已推送到电视"));
    co_await tv.shell(QStringLiteral("am start -n ") + QLatin1String(Tv::Brevant::mainActivity));
    co_return Outcome::success(QStringLiteral("已推送到电视，回电视就能看到新题目"));
}

QCoro::Task<Outcome> clear(TvSession tv)
{
    const QStringList args{QStringLiteral("shell"), broadcastCommand(QString::fromUtf8(kResetConfigDocument))};
    const CmdResult result = co_await tv.adb(tv.target(args), 40, false);
    if (!TvReadings::broadcastCompleted(result.text()) || !TvReadings::readVerdict(result).ok) {
        const Outcome verdict = TvReadings::commandVerdict(result);
        co_return Outcome::failure(QStringLiteral("恢复默认出题失败：")
                                   + (verdict.ok ? QStringLiteral("电视没有确认收到") : verdict.message));
    }
    tv.log(LogKind::info, QStringLiteral("已恢复本机出题（100 以内加减法）"));
    co_return Outcome::success(QStringLiteral("已恢复默认出题"));
}

}
