#include "PlainWords.h"

#include <QRegularExpression>
#include <QStringList>

#include "AdbAnswers.h"
#include "core/TextUtil.h"

namespace PlainWords {

namespace {

// How much of each stream is read: the head and the tail, where adb and
// Android put their verdicts; a long listing in between says nothing more.
constexpr qsizetype kMostRead = 64 * 1024;
constexpr qsizetype kCodeLength = 60;

QString bounded(const QString &text) { return TextUtil::headAndTail(text, kMostRead); }

bool has(const QString &text, const char *word, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    return text.contains(QString::fromUtf8(word), cs);
}

bool anyOf(const QString &text, std::initializer_list<const char *> words, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    return TextUtil::containsAny(text, words, cs);
}

// Lines that report progress or echo the command, never why it failed:
// adb starting its server, an install's or a push's progress, am's echo of
// the intent, a stack frame.
bool progressLine(const QString &line)
{
    static const char *const leads[] = {"* daemon", "adb server version", "adb server is out of date", "Performing ",
                                        "Starting: Intent", "Starting service:", "Stopping service:", "Broadcasting:",
                                        "Success", "pkg:", "WARNING: linker:", "at "};
    for (const char *lead : leads)
        if (line.startsWith(QLatin1String(lead)))
            return true;
    return anyOf(line, {" file pushed", " files pushed"});
}

bool failureLine(const QString &line)
{
    return anyOf(line, {"error", "fail", "exception", "denied", "not found", "refused", "cannot", "unable", "unknown"},
                 Qt::CaseInsensitive);
}

// The line that answers, cleaned: the first naming a failure, else the first
// that is no progress report; empty when there is none.
QString answerLine(const QString &said)
{
    QString first;
    for (const QString &raw : said.split(QLatin1Char('\n'))) {
        const QString line = TextUtil::cleanLine(raw);
        if (line.isEmpty() || progressLine(line))
            continue;
        if (failureLine(line))
            return line;
        if (first.isEmpty())
            first = line;
    }
    return first;
}

// "/system/bin/sh: cmd: not found", "sh: 1: foo: inaccessible or not found"
bool missingTool(const QString &said)
{
    static const QRegularExpression shellSays(QStringLiteral("(^|\\n)\\S*sh: [^\\n]*: (inaccessible or )?not found"));
    return shellSays.match(said).hasMatch();
}

QString refusalCode(const QString &said)
{
    return TextUtil::firstGraphemes(AdbAnswers::failureCode(said).value_or(QString()), kCodeLength);
}

}

Tv kindOf(const CmdResult &result)
{
    if (result.noAnswer)
        return Tv::silent;
    if (result.timedOut)
        return Tv::timedOut;
    CmdResult words = result;
    words.out = bounded(result.out);
    words.err = bounded(result.err);
    const QString said = words.out + QLatin1Char('\n') + words.err;
    if (result.code == -1 && !TextUtil::trimBlanksAndLineBreaks(said).isEmpty())
        return Tv::appSaid;

    // The package manager's verdict names itself.
    if (const QString code = refusalCode(said); !code.isEmpty())
        return code.startsWith(QLatin1String("DELETE_")) ? Tv::deleteRefused : Tv::installRefused;

    switch (AdbAnswers::errorOf(words)) {
    case AdbAnswers::Error::offline:
        return Tv::offline;
    case AdbAnswers::Error::unauthorized:
        return Tv::unauthorized;
    case AdbAnswers::Error::notFound:
        return Tv::notFound;
    case AdbAnswers::Error::noDevices:
        return Tv::noDevices;
    case AdbAnswers::Error::moreThanOne:
        return Tv::moreThanOne;
    case AdbAnswers::Error::closed:
        return Tv::closed;
    case AdbAnswers::Error::noDaemon:
        return Tv::noDaemon;
    case AdbAnswers::Error::none:
    case AdbAnswers::Error::other:
        break;
    }

    // A name that this computer could not turn into an address: the TV was never asked.
    //   failed to resolve host: 'abc': Name or service not known
    //   cannot resolve host 'abc' and port 5555: No such host is known. (11001)
    if (anyOf(said, {"failed to resolve host", "cannot resolve host"}))
        return Tv::hostUnknown;
    // A file adb did not find here before anything went to the TV.
    //   adb: failed to stat sndcpy.apk: No such file or directory
    //   adb: error: cannot stat 'app-debug.apk': No such file or directory
    if (anyOf(said, {"failed to stat ", "cannot stat '"}) && !has(said, "remote"))
        return Tv::localFileMissing;

    // `adb connect` and the transport under every command.
    if (has(said, "failed to authenticate"))
        return Tv::unauthorized;
    if (anyOf(said, {"connect to", "Connection refused", "timed out"}, Qt::CaseInsensitive)) {
        switch (AdbAnswers::connectAnswer(said)) {
        case AdbAnswers::Connect::refused:
            return Tv::refused;
        case AdbAnswers::Connect::unreachable:
            return Tv::unreachable;
        default:
            if (anyOf(said, {"cannot connect to", "unable to connect to", "failed to connect to"}))
                return Tv::cannotConnect;
        }
    }

    if (AdbAnswers::unknownCommand(words) && has(said, "adb"))
        return Tv::adbLacks;

    // Android's tools.
    if (has(said, "Error type 3") || (has(said, "Activity class") && has(said, "does not exist")))
        return Tv::activityMissing;
    if (has(said, "unable to resolve Intent"))
        return Tv::nothingToOpen;
    if (anyOf(said, {"no service started", "Error: Not found"}))
        return Tv::serviceMissing;
    // am startservice refused, Android 8's limit on apps that are not in front:
    //   Error: app is in background uid null
    //   Error: app is in background uid UidRecord{e6adf73 u0a294 CAC  bg:+15m26s630ms idle …}
    if (has(said, "app is in background"))
        return Tv::inBackground;
    //   Error: Requires permission not exported from uid 10123
    if (has(said, "not exported from uid") && anyOf(said, {"Requires permission", "Accessing service"}))
        return Tv::serviceClosed;
    //   Error: Requires permission android.permission.WRITE_SECURE_SETTINGS
    if (has(said, "Requires permission"))
        return Tv::needsPermission;
    // appops set refused:
    //   Error: Unknown operation string: SYSTEM_ALERT_WINDOW      (exit 255)
    //   java.lang.SecurityException: uid 2000 does not have android.permission.MANAGE_APP_OPS_MODES.
    //   java.lang.IllegalArgumentException: Bad operation #76           (Android 7–8, an op by number)
    if (anyOf(said, {"Unknown operation string", "Bad operation #"}))
        return Tv::opUnknown;
    if (has(said, "MANAGE_APP_OPS_MODES"))
        return Tv::opsLocked;
    if (anyOf(said, {"Unknown package", "not installed for"}))
        return Tv::notInstalled;
    if (anyOf(said, {"No space left", "not enough space"}, Qt::CaseInsensitive))
        return Tv::storageFull;
    if (has(said, "SecurityException") || has(said, "Permission Denial", Qt::CaseInsensitive))
        return Tv::notAllowed;
    if (anyOf(said, {"Permission denied", "Operation not permitted", "Read-only file system"}, Qt::CaseInsensitive))
        return Tv::noAccess;
    if (anyOf(said, {"Can't find service", "Unknown command"}) || missingTool(said))
        return Tv::unsupported;
    if (has(said, "No such file or directory", Qt::CaseInsensitive))
        return Tv::noSuchFile;
    if (has(said, "Exception"))
        return Tv::exception;
    if (TextUtil::shownLine(answerLine(said)).isEmpty())
        return Tv::noReason;
    return Tv::unknown;
}

QString tvAnswer(const CmdResult &result)
{
    switch (kindOf(result)) {
    case Tv::offline:
        return QStringLiteral("电视和电脑的连接断了（电视显示离线）。唤醒电视，等它连上网后点「连接」再试。");
    case Tv::unauthorized:
        return QStringLiteral("电视还没允许这台电脑调试。请在电视弹出的「允许 USB 调试吗？」里用遥控器选「允许」，再试一次。");
    case Tv::notFound:
        return QStringLiteral("adb 里找不到这台电视，它已经断开了。确认电视开着、和电脑在同一个 WiFi，点「连接」重新连上再试。");
    case Tv::noDevices:
        return QStringLiteral("电脑现在没有连着任何电视。先点「连接」连上电视再试。");
    case Tv::moreThanOne:
        return QStringLiteral("电脑同时连着不止一台安卓设备，adb 不知道该用哪台。在窗口里选定这台电视后再试。");
    case Tv::closed:
        return QStringLiteral("电视中途断开了调试连接（电视可能刚重启，或关掉了调试）。点「连接」重新连上再试。");
    case Tv::noDaemon:
        return QStringLiteral("电脑上的 adb 服务启动不了。关掉本 App 再打开；还不行的话重启电脑。");
    case Tv::refused:
        return QStringLiteral("电视拒绝了连接：电视上的 ADB 调试（网络调试）可能没打开，或端口不对。在电视的「开发者选项」里打开它再连。");
    case Tv::unreachable:
        return QStringLiteral("这个地址没有回应：电视可能关着或睡着了，或者 IP 地址填错了。确认电视开着、和电脑在同一个 WiFi 再连。");
    case Tv::cannotConnect:
        return QStringLiteral("连不上这个地址上的电视。确认 IP 地址没填错、电视开着，且和电脑在同一个 WiFi。");
    case Tv::adbLacks:
        return QStringLiteral("这台电脑上的 adb 没有这个功能（版本太旧）。换用新版的 adb 后再试。");
    case Tv::hostUnknown:
        return QStringLiteral("这台电脑找不到填的这个名字对应的地址（名字可能拼错了，或家里的网络不认识它），还没问到电视。"
                              "请改填电视的 IP 地址，像 192.168.1.20（在电视的「设置 → 网络 → 当前 WiFi」里能看到）。");
    case Tv::localFileMissing:
        return QStringLiteral("这台电脑上找不到要发给电视的文件（安装包被删掉或移走了），电视那边什么也没改。重新安装本 App 后再试。");
    case Tv::installRefused: {
        const QString said = result.out + QLatin1Char('\n') + result.err;
        if (const std::optional<QString> hint = installRefusal(bounded(said)))
            return *hint;
        return QStringLiteral("电视拒绝安装（") + refusalCode(bounded(said))
            + QStringLiteral("）。重启电视后再装一次；还不行的话，先卸载电视上的旧版本再装。");
    }
    case Tv::deleteRefused:
        return QStringLiteral("电视拒绝卸载（") + refusalCode(bounded(result.out + QLatin1Char('\n') + result.err))
            + QStringLiteral("）。这个应用可能是电视自带的，或正在运行。重启电视后再试。");
    case Tv::notInstalled:
        return QStringLiteral("电视上没有装这个应用。");
    case Tv::activityMissing:
        return QStringLiteral("电视上找不到要打开的界面：这个应用可能没装好，或版本不对。重新安装后再试。");
    case Tv::nothingToOpen:
        return QStringLiteral("电视上没有能打开它的应用。先把应用装好再试。");
    case Tv::serviceMissing:
        return QStringLiteral("电视上找不到这个应用的后台服务：应用可能没装好，或版本太旧。重新安装后再试。");
    case Tv::inBackground:
        return QStringLiteral("电视不让这个应用在后台启动（安卓 8 起的限制）：要先在电视上打开它的界面。请在电视上打开它，再试一次。");
    case Tv::serviceClosed:
        return QStringLiteral("这个应用不让电脑启动它的后台服务（电视上的版本不对）。重新安装后再试。");
    case Tv::needsPermission:
        return QStringLiteral("电视要求一项电脑没有的系统权限才肯启动它（有的电视锁住了这项权限）。只能在电视上用遥控器打开它。");
    case Tv::opUnknown:
        return QStringLiteral("这台电视的系统没有要打开的这项应用权限（系统版本不同，或被厂家改过），电脑没法替应用打开它。");
    case Tv::opsLocked:
        return QStringLiteral("这台电视不让电脑替应用打开权限（厂家锁住了）。可以在电视的「设置 → 应用 → 特殊应用权限」里用遥控器自己打开。");
    case Tv::notAllowed:
        return QStringLiteral("电视的系统不允许电脑这样做（没有权限）。有的电视锁住了这项功能，只能在电视上用遥控器自己操作。");
    case Tv::noAccess:
        return QStringLiteral("电视不让读写这个位置（没有权限，或是只读的）。重启电视后再试一次。");
    case Tv::storageFull:
        return QStringLiteral("电视的存储空间满了。删掉一些不用的应用或文件后再试。");
    case Tv::noSuchFile:
        return QStringLiteral("电视上没有要找的文件或文件夹，它可能已经被删掉了。");
    case Tv::unsupported:
        return QStringLiteral("这台电视的系统不支持这个操作（系统版本太旧，或被厂家改过）。");
    case Tv::exception:
        return QStringLiteral("电视的系统出错了，没能完成。再试一次；还不行就重启电视后再试。");
    case Tv::timedOut:
        return timeoutText(result);
    case Tv::silent: {
        const QString port = TextUtil::trimBlanksAndLineBreaks(result.err);
        return port.isEmpty() ? QStringLiteral("电视没有回应（可能休眠了）。唤醒电视后再试。") : port;
    }
    case Tv::appSaid:
        return TextUtil::shownLine(result.err.isEmpty() ? result.out : result.err, 200);
    case Tv::noReason:
        if (result.code == -1)
            return QStringLiteral("没能运行 adb。关掉本 App 再打开后再试。");
        if (result.code == 0)
            return QStringLiteral("电视没有说做成了没有。再试一次；还不行就重启电视。");
        return QStringLiteral("命令没有成功，电视也没说原因（返回 ") + QString::number(result.code)
            + QStringLiteral("）。再试一次；还不行就重启电视。");
    case Tv::unknown:
        break;
    }
    return QStringLiteral("电视回答：") + TextUtil::shownLine(answerLine(bounded(result.out) + QLatin1Char('\n') + bounded(result.err)));
}

QString tvAnswer(const QString &said)
{
    CmdResult result;
    result.out = said;
    result.code = 1;
    return tvAnswer(result);
}

std::optional<QString> installRefusal(const QString &text)
{
    struct Hint {
        const char *code;
        const char *hint;
        const char *detail = nullptr; // words after the code that tell this refusal apart, when the code alone does not
    };
    static const Hint hints[] = {
        // Android 14 refuses apps built for Android 5.1 or older (target SDK below 23).
        {"INSTALL_FAILED_DEPRECATED_SDK_VERSION",
         "这个应用的安装包太旧了：它是给老版本安卓做的，这台电视的安卓（14 及以上）不再允许装。要换成新版的安装包（更新本 App）后再装。"},
        // A set of split packages without its base: nothing here can be installed on its own.
        {"INSTALL_FAILED_INVALID_APK",
         "安装包不完整：只有应用的一部分，缺了主体，电视装不了。重新安装本 App，让它带上完整的安装包后再装。",
         "Full install must include a base package"},
        {"INSTALL_FAILED_VERIFICATION_FAILURE",
         "电视的系统没让这个安装包通过校验。部分电视（如 TCL）要在「设置 → 安全」里允许安装未知来源的应用、关掉安装前检查，再装一次。"},
        {"INSTALL_FAILED_USER_RESTRICTED",
         "电视不允许通过调试安装应用。小米等电视要在「开发者选项」里打开「USB 安装」（可能要先登录账号），再装一次。"},
        {"INSTALL_FAILED_INSUFFICIENT_STORAGE", "电视的存储空间不够了。删掉一些不用的应用或文件后再装。"},
        {"INSTALL_FAILED_UPDATE_INCOMPATIBLE", "电视上有一个签名不同的旧版本，要先把它卸载才能装新的。"},
        {"INSTALL_FAILED_VERSION_DOWNGRADE", "电视上的版本比这个安装包新，不能降级。先卸载电视上的版本再装。"},
        {"INSTALL_FAILED_OLDER_SDK", "电视的安卓版本太旧，装不了这个应用。"},
        {"INSTALL_FAILED_NO_MATCHING_ABIS", "这个安装包不支持电视的处理器类型。"},
        {"INSTALL_PARSE_FAILED_", "安装包是坏的或不完整。重新安装本 App 后再试一次。"},
    };
    for (const Hint &h : hints)
        if (text.contains(QLatin1String(h.code)) && (!h.detail || text.contains(QLatin1String(h.detail))))
            return QString::fromUtf8(h.hint);
    return std::nullopt;
}

QString timeoutText(const CmdResult &result)
{
    if (result.limitSeconds > 0)
        return QStringLiteral("超时（") + QString::number(result.limitSeconds) + QStringLiteral(" 秒没回应）");
    return QStringLiteral("超时（电视没回应）");
}

}
