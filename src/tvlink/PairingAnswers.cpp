#include "PairingAnswers.h"

#include <QRegularExpression>

namespace PairingAnswers {

// Android Debug Bridge version 1.0.41
// Version 34.0.5-debian
// Installed as /usr/lib/android-sdk/platform-tools/adb
std::optional<int> adbMajorVersion(const QString &versionOutput)
{
    // Ubuntu's build names its package's epoch first: "Version 1:8.1.0+r23-5ubuntu2".
    static const QRegularExpression version(QStringLiteral("^Version (?:[0-9]{1,3}:)?([0-9]{1,4})\\.[0-9]+"),
                                            QRegularExpression::MultilineOption);
    const QRegularExpressionMatch found = version.match(versionOutput.left(4096));
    if (!found.hasMatch())
        return std::nullopt;
    return found.captured(1).toInt();
}

bool canPair(int major) { return major >= 30; }

// shell_v2,cmd,stat_v2,ls_v2,fixed_push_mkdir,apex,abb,fixed_push_symlink_timestamp,abb_exec,
// remount_shell,track_app,sendrecv_v2,sendrecv_v2_brotli,…,openscreen_mdns     (a 34 server)
bool serverCanPair(const QString &hostFeatures)
{
    for (const QString &feature : hostFeatures.left(8192).split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts))
        if (feature == QLatin1String("sendrecv_v2"))
            return true;
    return false;
}

std::optional<QString> guidFrom(const QString &text)
{
    static const QRegularExpression guid(QStringLiteral("^adb-[A-Za-z0-9][A-Za-z0-9._-]{0,59}$"));
    if (!guid.match(text).hasMatch())
        return std::nullopt;
    return text;
}

std::optional<QString> guidOfSerial(const QString &serial)
{
    static const QRegularExpression mdns(QStringLiteral("^(adb-[A-Za-z0-9][A-Za-z0-9_-]*)(?: \\([0-9]+\\))?\\._adb-tls-connect\\._tcp\\.?$"));
    const QRegularExpressionMatch found = mdns.match(serial);
    if (!found.hasMatch())
        return std::nullopt;
    return guidFrom(found.captured(1));
}

// Enter pairing code: Successfully paired to 192.168.1.20:37099 [guid=adb-2233fd19-9mU6UL]
// error: protocol fault (couldn't read status message): Success
// adb: unknown command pair                                         (adb 29)
// error: unknown host service                                       (a 29 server)
// adb: No pairing code provided
PairAnswer pairAnswer(const CmdResult &result)
{
    const QString said = (result.out + QLatin1Char('\n') + result.err).left(16384);
    static const QRegularExpression paired(QStringLiteral("Successfully paired to \\S+ \\[guid=([^\\]\\s]+)\\]"));
    const QRegularExpressionMatch found = paired.match(said);
    if (found.hasMatch() && result.code == 0) {
        if (const auto guid = guidFrom(found.captured(1)))
            return {Pair::paired, *guid};
        return {Pair::other, {}};
    }
    if (said.contains(QLatin1String("unknown command pair")))
        return {Pair::tooOld, {}};
    if (said.contains(QLatin1String("unknown host service")))
        return {Pair::oldServer, {}};
    if (said.contains(QLatin1String("No pairing code provided")))
        return {Pair::noCode, {}};
    if (said.contains(QLatin1String("protocol fault")) || said.contains(QLatin1String("Unable to start pairing client"))
        || said.contains(QLatin1String("Failed:")) || said.contains(QLatin1String("Failed to parse address for pairing")))
        return {Pair::failed, {}};
    return {Pair::other, {}};
}

std::optional<QString> pairingCode(const QString &typed)
{
    QString digits;
    for (const QChar c : typed.left(64)) {
        if (c >= QChar(0xFF10) && c <= QChar(0xFF19))
            digits.append(QChar(u'0' + (c.unicode() - 0xFF10)));
        else if (c >= u'0' && c <= u'9')
            digits.append(c);
        else if (!(c.isSpace() || c == u'-' || c == QChar(0x3000) || c == QChar(0x2014) || c == QChar(0xFF0D)))
            return std::nullopt;
    }
    if (digits.size() != 6)
        return std::nullopt;
    return digits;
}

}
