#include "WirelessPairing.h"

#include <QFile>
#include <QHash>
#include <QHostAddress>

#include "CommandRunner.h"
#include "NetworkBrowser.h"
#include "PairingAnswers.h"
#include "PlainWords.h"
#include "TvAddress.h"

namespace WirelessPairing {

namespace {

bool debian12()
{
    QFile release(QStringLiteral("/etc/os-release"));
    if (!release.open(QIODevice::ReadOnly))
        return false;
    return release.read(8192).contains("VERSION_ID=\"12\"");
}

QCoro::Task<bool> knock(QString address)
{
    const qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
    co_return co_await NetworkBrowser::answers(address.left(colon), quint16(address.mid(colon + 1).toUInt()),
                                               std::chrono::milliseconds(knockLimitMs()));
}

// The old server goes; the next command starts one of this adb's own. The
// line says what adb's exit status says.
QCoro::Task<bool> stopServer(QString adbPath, TvPort &port)
{
    const QStringList killServer{QStringLiteral("kill-server")};
    port.logDetail(LogKind::cmd, QStringLiteral("adb kill-server"));
    const CmdResult stopped = co_await CommandRunner::exec(adbPath, killServer, 10);
    if (!stopped.ok()) {
        port.log(LogKind::warn, QStringLiteral("adb 的后台服务是旧版 adb 留下的，没能重新启动它：") + PlainWords::tvAnswer(stopped));
        co_return false;
    }
    port.log(LogKind::info, QStringLiteral("adb 的后台服务是旧版 adb 留下的，已重新启动它"));
    co_return true;
}

QString closedWindow(const QString &address)
{
    return QStringLiteral("配对地址 ") + address
           + QStringLiteral(" 没有回应：电视上的「使用配对码配对设备」窗口可能已经关了，或者地址填错了。"
                            "请在电视上重新打开这个窗口，照它显示的 IP 地址和端口、配对码再填一次。");
}

}

QCoro::Task<Abilities> abilities(QString adbPath)
{
    static QHash<QString, Abilities> known;
    if (const auto found = known.constFind(adbPath); found != known.constEnd())
        co_return *found;
    const QStringList version{QStringLiteral("version")};
    const CmdResult said = co_await CommandRunner::exec(adbPath, version, 10);
    Abilities read;
    read.major = PairingAnswers::adbMajorVersion(said.out);
    read.canPair = read.major && PairingAnswers::canPair(*read.major);
    if (said.ok() && read.major)
        known.insert(adbPath, read); // a failed read is asked again next time
    co_return read;
}

QString newerAdbCommand()
{
    if (QFile::exists(QStringLiteral("/etc/apt/sources.list.d/quorrel.sources")))
        return QStringLiteral("sudo apt update && sudo apt install adb");
    if (debian12())
        return QStringLiteral("echo 'deb http://deb.debian.org/debian bookworm-backports main' | sudo tee "
                              "/etc/apt/sources.list.d/bookworm-backports.list && sudo apt update && "
                              "sudo apt install -t bookworm-backports adb");
    return QStringLiteral("sudo apt update && sudo apt install adb");
}

QString tooOldSentence(const std::optional<int> &major)
{
    const QString which = major ? QStringLiteral("是 ") + QString::number(*major) + QStringLiteral(" 版，")
                                : QStringLiteral("版本太旧，");
    return QStringLiteral("这台电脑上的 adb ") + which + QStringLiteral("不会用配对码配对（要 30 版以上）。在终端运行这一条，装好后再点「配对」：")
           + newerAdbCommand();
}

QCoro::Task<bool> renewOldServer(QString adbPath, TvPort &port)
{
    const QStringList hostFeatures{QStringLiteral("host-features")};
    const CmdResult features = co_await CommandRunner::exec(adbPath, hostFeatures, 10);
    if (!features.ok())
        co_return false; // no server yet: the next command starts one of this adb's own
    if (PairingAnswers::serverCanPair(features.out))
        co_return false;
    co_return co_await stopServer(adbPath, port);
}

int &pairLimitMs()
{
    static int limit = 20000;
    return limit;
}

int &knockLimitMs()
{
    static int limit = 1500;
    return limit;
}

QCoro::Task<Result<QString>> pair(QString adbPath, TvPort &port, QString address, QString code,
                                  std::shared_ptr<StopSwitch> stop)
{
    if (!co_await knock(address))
        co_return Result<QString>::failed(closedWindow(address));
    const QStringList args{QStringLiteral("pair"), address};
    port.logDetail(LogKind::cmd, QStringLiteral("adb pair ") + address); // the code is not on the line
    CmdResult said = co_await CommandRunner::execWithInput(adbPath, args, code.toLatin1() + '\n', pairLimitMs() / 1000.0, stop);
    PairingAnswers::PairAnswer answer = PairingAnswers::pairAnswer(said);
    if (answer.kind == PairingAnswers::Pair::oldServer) {
        co_await stopServer(adbPath, port);
        said = co_await CommandRunner::execWithInput(adbPath, args, code.toLatin1() + '\n', pairLimitMs() / 1000.0, stop);
        answer = PairingAnswers::pairAnswer(said);
    }
    if (said.stopped)
        co_return Result<QString>{Outcome::cancelledByParent(QStringLiteral("没有配对")), std::nullopt};
    const QString words = TextUtil::trimBlanksAndLineBreaks(said.out + said.err).left(500);
    if (!words.isEmpty())
        port.logDetail(said.ok() ? LogKind::info : LogKind::warn, words);
    switch (answer.kind) {
    case PairingAnswers::Pair::paired:
        co_return Result<QString>::read(answer.guid);
    case PairingAnswers::Pair::tooOld:
        co_return Result<QString>::failed(tooOldSentence(std::nullopt));
    case PairingAnswers::Pair::failed:
        // A wrong code leaves the pairing window open (a TV allows many tries);
        // a closed one no longer answers.
        if (co_await knock(address))
            co_return Result<QString>::failed(QStringLiteral("配对码不对，电视没有接受。请对照电视上显示的 6 位配对码再输一次"
                                                             "（窗口关掉再打开会换新码）。"));
        co_return Result<QString>::failed(QStringLiteral("电视上的配对窗口已经关了。请在电视上重新点「使用配对码配对设备」，"
                                                         "照新的地址和配对码再填一次。"));
    default:
        break;
    }
    if (said.timedOut)
        co_return Result<QString>{Outcome::failure(QStringLiteral("电视在 ") + QString::number(pairLimitMs() / 1000)
                                                       + QStringLiteral(" 秒内没有完成配对。请确认电视上的配对窗口还开着，再试一次。"),
                                                   Outcome::Why::noAnswer),
                                  std::nullopt};
    co_return Result<QString>::failed(QStringLiteral("配对没成功：") + PlainWords::tvAnswer(said));
}

}
