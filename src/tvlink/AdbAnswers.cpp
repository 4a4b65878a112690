#include "AdbAnswers.h"

#include <QRegularExpression>
#include <QStringList>

namespace AdbAnswers {

namespace {

bool anyOf(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words)
        if (text.contains(QString::fromUtf8(word), Qt::CaseInsensitive))
            return true;
    return false;
}

}

// connected to 192.168.1.22:5555
// already connected to 192.168.1.6:5555
// failed to authenticate to 192.168.1.6:5555
// failed to connect to '172.20.167.222:5555': Connection refused
// cannot connect to 192.168.50.61:5555: 由于目标计算机积极拒绝，无法连接。 (10061)
// cannot connect to 192.168.1.147:5555: A connection attempt failed … (10060)
Connect connectAnswer(const QString &text)
{
    if (text.contains(QLatin1String("already connected")))
        return Connect::alreadyConnected;
    if (text.contains(QLatin1String("failed to authenticate")))
        return Connect::authFailed;
    // The Windows console may wrap the error number: compare without line breaks.
    const QString flat = QString(text).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    if (anyOf(flat, {"Connection refused", "积极拒绝", "(10061)"}))
        return Connect::refused;
    if (anyOf(flat, {"timed out", "(10060)", "No route to host", "Network is unreachable", "Host is unreachable"}))
        return Connect::unreachable;
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.trimmed().startsWith(QLatin1String("connected to ")))
            return Connect::connected;
    return Connect::failed;
}

// error: device offline
// error: device unauthorized.  /  adb: device unauthorized.
// adb: error: failed to get feature set: device unauthorized.
// error: device '192.168.1.160' not found  /  error: device not found
// error: no devices/emulators found
// error: more than one device/emulator
// error: closed
// * cannot start server … / cannot connect to daemon
Error errorOf(const CmdResult &result)
{
    const QString said = result.err + QLatin1Char('\n') + result.out;
    bool adbSpoke = false;
    for (const QString &line : said.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("error:")) || t.startsWith(QLatin1String("adb:")))
            adbSpoke = true;
    }
    if (!adbSpoke && !anyOf(said, {"cannot connect to daemon", "cannot start server"}))
        return Error::none;
    if (anyOf(said, {"unauthorized"}))
        return Error::unauthorized;
    if (anyOf(said, {"device offline"}))
        return Error::offline;
    if (anyOf(said, {"no devices/emulators found", "no devices found"}))
        return Error::noDevices;
    if (anyOf(said, {"more than one device"}))
        return Error::moreThanOne;
    if (said.contains(QLatin1String("not found")) && said.contains(QLatin1String("device")))
        return Error::notFound;
    if (anyOf(said, {"error: closed", "protocol fault"}))
        return Error::closed;
    if (anyOf(said, {"cannot connect to daemon", "cannot start server"}))
        return Error::noDaemon;
    return Error::other;
}

// adb: unknown command mdns                           (Debian's adb 29)
// adb: mdns is not supported by this version of adb.  (builds without mDNS)
bool unknownCommand(const CmdResult &result)
{
    const QString said = result.err + result.out;
    return said.contains(QLatin1String("unknown command")) || said.contains(QLatin1String("not supported by this version"));
}

// Failure [INSTALL_FAILED_VERIFICATION_FAILURE]
// adb: failed to install x.apk: Failure [INSTALL_PARSE_FAILED_NO_CERTIFICATES: …]
// Failure [DELETE_FAILED_INTERNAL_ERROR]
std::optional<QString> failureCode(const QString &text)
{
    static const QRegularExpression code(QStringLiteral("\\b((?:INSTALL|DELETE)_(?:PARSE_)?FAILED_[A-Z_]+)"));
    const QRegularExpressionMatch found = code.match(text);
    if (!found.hasMatch())
        return std::nullopt;
    return found.captured(1);
}

}
