#include "features/TvCatalog.h"
#include "FuzzChecks.h"

#include <QUrl>
#include <algorithm>
#include <array>

#include "agent/AgentReply.h"
#include "agent/ActionSchema.h"
#include "agent/LocalPlanner.h"
#include <QRegularExpression>
#include "models/links/DeepLink.h"
#include "tvlink/TvAddress.h"
#include "core/ServiceWords.h"
#include "core/TextUtil.h"
#include "quiz/ConfigParser.h"
#include "features/TvOriginalsDocument.h"
#include "tvlink/CmdResult.h"
#include "tvlink/DeviceList.h"
#include "tvlink/PairingAnswers.h"
#include "tvlink/TvIdentity.h"
#include "tvlink/PlainWords.h"
#include "tvlink/TvReadings.h"
#include "update/UpdateReply.h"
#include "update/VersionCompare.h"

namespace FuzzChecks {

namespace {

// A sentence for the parent: one line, no control or direction characters.
bool oneCleanLine(const QString &sentence)
{
    for (const QChar c : sentence)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    return !sentence.isEmpty();
}

// What the parent is told of any answer from the TV, on either stream: a
// clean line of bounded length; the TV's own words only behind "电视回答："
// and at most 80 characters of them; never a progress report.
QString plainTvWords(const QString &output)
{
    for (const CmdResult &result : {CmdResult{output, QString(), 1}, CmdResult{QString(), output, 255}}) {
        const QString sentence = PlainWords::tvAnswer(result);
        if (!oneCleanLine(sentence) || TextUtil::graphemeCount(sentence) > 240)
            return QStringLiteral("a failure told as something other than one clean, short line");
        const bool unknown = PlainWords::kindOf(result) == PlainWords::Tv::unknown;
        if (unknown != sentence.startsWith(QStringLiteral("电视回答：")))
            return QStringLiteral("the TV's own words shown without saying so, or hidden behind it");
        if (unknown && TextUtil::graphemeCount(sentence) > 5 + 81)
            return QStringLiteral("more than one short line of the TV's words");
        if (sentence.startsWith(QStringLiteral("电视回答：Performing ")))
            return QStringLiteral("a progress report told as the failure");
    }
    return {};
}

// What the parent is told of any service answer: a clean, short line with no
// markup, whatever the status.
QString plainServiceWords(const QByteArray &body)
{
    QStringList sentences;
    for (const int status : {400, 404, 418, 429, 502})
        sentences << ServiceWords::answer(ServiceWords::Service::update, status, body);
    sentences << ServiceWords::message(ServiceWords::Service::ai, QString::fromUtf8(body));
    for (const QString &sentence : std::as_const(sentences)) {
        if (!oneCleanLine(sentence) || TextUtil::graphemeCount(sentence) > 160)
            return QStringLiteral("a service failure told as something other than one clean, short line");
        if (sentence.contains(QLatin1Char('<')) || sentence.contains(QLatin1Char('>')))
            return QStringLiteral("markup from a service shown to the parent");
    }
    return {};
}

}

QString configParser(const QByteArray &input)
{
    const Result<StudyConfig> parsed = ConfigParser::parse(QString::fromUtf8(input));
    if (!parsed.value) {
        if (parsed.outcome.ok || parsed.outcome.message.isEmpty())
            return QStringLiteral("a failure without a message");
        return {};
    }
    {
        const StudyConfig &c = *parsed.value;
        if (c.level < 1 || c.level > 3 || c.target < 3 || c.target > 20 || c.minutes < 3 || c.minutes > 120)
            return QStringLiteral("a setting out of its range");
        if (c.pin.size() != 4 || TextUtil::graphemeCount(c.title) > 40)
            return QStringLiteral("pin or title not cut to size");
        for (const QuizItem &q : c.questions) {
            if (q.options.size() != 4 || q.answer < 0 || q.answer > 3)
                return QStringLiteral("a question without four options and an answer among them");
            if (q.prompt.isEmpty() || TextUtil::graphemeCount(q.prompt) > 80)
                return QStringLiteral("an empty or overlong prompt");
        }
        if (c.jsonString().isEmpty())
            return QStringLiteral("no document for a configuration");
    }
    return {};
}

QString deviceList(const QByteArray &input)
{
    const QString output = QString::fromUtf8(input);
    const auto chosen = DeviceList::choose(output, QStringLiteral("192.168.1.20:5555"));
    if (chosen && (chosen->serial.isEmpty() || chosen->name.isEmpty()))
        return QStringLiteral("a device without serial or name");
    if (chosen && !output.contains(chosen->serial))
        return QStringLiteral("a serial that is not in the listing");
    // One TV however adb names it: what is usable is listed, once.
    const TvIdentity::Guids guids{{QStringLiteral("adb-2233fd19-9mU6UL"), QStringLiteral("192.168.1.20")}};
    const QList<DeviceList::Device> usable = DeviceList::usable(output, guids);
    QStringList serials;
    for (const DeviceList::Device &device : usable) {
        if (!output.contains(device.serial) || serials.contains(device.serial))
            return QStringLiteral("a usable TV not listed, or listed twice");
        serials.append(device.serial);
        if (const auto guid = PairingAnswers::guidOfSerial(device.serial); guid && !PairingAnswers::guidFrom(*guid))
            return QStringLiteral("a guid read from a serial that is no guid");
    }
    if (const auto wished = DeviceList::choose(output, {QStringLiteral("192.168.1.20:37123")}, guids);
        wished && !serials.contains(wished->serial))
        return QStringLiteral("a TV chosen that is not usable");
    // The same bytes as what adb pair printed, and as a typed code.
    const PairingAnswers::PairAnswer paired = PairingAnswers::pairAnswer(CmdResult{output, QString(), 0});
    if ((paired.kind == PairingAnswers::Pair::paired) != !paired.guid.isEmpty()
        || (!paired.guid.isEmpty() && !PairingAnswers::guidFrom(paired.guid)))
        return QStringLiteral("a pairing read with a guid that is no guid");
    if (const auto code = PairingAnswers::pairingCode(output);
        code && (code->size() != 6 || std::any_of(code->cbegin(), code->cend(), [](QChar c) { return c < u'0' || c > u'9'; })))
        return QStringLiteral("a pairing code that is not six ASCII digits");
    if (const auto major = PairingAnswers::adbMajorVersion(output); major && (*major < 0 || *major > 9999))
        return QStringLiteral("an adb version out of reason");
    // The same bytes typed as an address: what is accepted holds nothing that
    // adb or a shell would read as more than an address, and stays as it is.
    const std::variant<QString, TvAddress::Refused> typed = TvAddress::normalised(output);
    if (const auto *address = std::get_if<QString>(&typed)) {
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9.:-]*$"));
        if (!plain.match(*address).hasMatch())
            return QStringLiteral("an address accepted with characters an address does not hold");
        if (TvAddress::normalised(*address) != typed)
            return QStringLiteral("an accepted address that changes when cleaned again");
    } else if (std::get<TvAddress::Refused>(typed).why.isEmpty()) {
        return QStringLiteral("an address refused without saying why");
    }
    return {};
}

QString deepLink(const QByteArray &input)
{
    const QString module = DeepLink::moduleOf(QUrl(QString::fromUtf8(input)));
    static const QStringList known{"study", "unlock", "clock", "screensaver", "music", "ads", "adblock"};
    if (!known.contains(module) && TvCatalog::linkModule(module))
        return QStringLiteral("a module outside the known set acted on");
    // What the store would send for this module reads back as the same module.
    if (!module.isEmpty() && DeepLink::moduleOf(DeepLink::installLink(module)) != module.toLower())
        return QStringLiteral("a module that does not survive its own link");
    return {};
}

QString tvReadings(const QByteArray &input)
{
    const QString output = QString::fromUtf8(input);
    const QStringList lines = output.split(QLatin1Char('\n'));
    const auto version = TvReadings::versionName(output);
    if (version.has_value() != output.contains(QLatin1String("versionName=")))
        return QStringLiteral("a version found where none is written, or missed");
    if (version) {
        // The first line naming a version holds it: the rest of that line, blanks at either end dropped
        // (a version name may hold spaces: "11.0.62 (448-160311229)").
        const QString first = *std::find_if(lines.cbegin(), lines.cend(),
                                             [](const QString &l) { return l.contains(QLatin1String("versionName=")); });
        const QString after = first.mid(first.indexOf(QLatin1String("versionName=")) + 12);
        if (*version != after.trimmed())
            return QStringLiteral("a version that is not the rest of the first line naming one");
    }
    // Every track is a line of the listing less one trailing CR, and no such
    // line is left out unless it is empty or one of ls's complaints.
    QStringList expectedTracks;
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty() && !line.contains(QLatin1String("No such")) && !line.startsWith(QLatin1String("ls: ")))
            expectedTracks.append(line);
    }
    if (TvReadings::trackNames(output) != expectedTracks)
        return QStringLiteral("track names that are not the listing's lines less one trailing CR");
    const TvReadings::InstallAnswer answer = TvReadings::installAnswer(output);
    if ((answer == TvReadings::InstallAnswer::success) != output.contains(QLatin1String("Success")))
        return QStringLiteral("an install counted as done without Success, or refused with it");
    if (answer == TvReadings::InstallAnswer::signatureConflict && !output.contains(QLatin1String("INSTALL_FAILED_UPDATE_INCOMPATIBLE"))
        && !output.contains(QLatin1String("signatures do not match")))
        return QStringLiteral("a signature conflict that the TV never named");
    if (TvReadings::installHint(output) && !output.contains(QLatin1String("INSTALL_")))
        return QStringLiteral("an install hint for a text that names no refusal");
    if (!TvReadings::installFailureText(output, 600).startsWith(QStringLiteral("安装失败：\n")))
        return QStringLiteral("an install failure text without its lead");
    if (const QString broken = plainTvWords(output); !broken.isEmpty())
        return broken;
    if (TvReadings::settingValue(output) == QLatin1String("null"))
        return QStringLiteral("an unset setting read as the word null");
    if (TvReadings::screensaverEnabled(output) && !output.contains(QLatin1Char('1')))
        return QStringLiteral("a screensaver on without a 1 in the value");
    if (TvReadings::broadcastCompleted(output) && !output.contains(QLatin1String("Broadcast completed")))
        return QStringLiteral("a broadcast confirmed that the TV never confirmed");
    // The activity in front is a component written on a line that names a resumed activity.
    if (const std::optional<QString> front = TvReadings::resumedActivity(output)) {
        const bool written = std::any_of(lines.cbegin(), lines.cend(), [&front](const QString &l) {
            return l.contains(QLatin1String("ResumedActivity")) && l.contains(*front);
        });
        if (!written || !front->contains(QLatin1Char('/')) || front->contains(QLatin1Char(' ')))
            return QStringLiteral("an activity in front that no resumed-activity line names");
    } else if (TvReadings::activityInFront(output, QStringLiteral("com.ticara.screensaver/.FlipClockDream$MainActivity"))) {
        return QStringLiteral("an activity in front where none was read");
    }
    const QStringList shownLines = QString(output).replace(QLatin1Char('\t'), QLatin1String("  ")).split(QLatin1Char('\n'));
    for (const QString &service : TvReadings::mdnsServices(output))
        if (!service.contains(QLatin1String("_adb")) || service.contains(QLatin1Char('\t')) || !shownLines.contains(service))
            return QStringLiteral("an mdns entry that is not an _adb line of the output");
    if (const auto number = TextUtil::decimalInt64(output)) {
        const QString digits = output.startsWith(QLatin1Char('+')) ? output.mid(1) : output;
        if (digits.toLongLong() != *number)
            return QStringLiteral("a number that is not the one written");
    }
    return {};
}

QString agentReply(const QByteArray &input)
{
    if (const auto reading = AgentReply::read(input)) {
        if (reading->said && reading->said->isEmpty())
            return QStringLiteral("an empty reply kept");
        for (const char *key : {"target", "minutes"}) {
            const auto number = AgentReply::integerArg(reading->args, key);
            if (number && double(*number) != reading->args.value(QLatin1String(key)).toDouble())
                return QStringLiteral("a number argument that changed on reading");
        }
        for (const char *key : {"app", "kind", "preset"})
            if (AgentReply::textArg(reading->args, key).has_value() != reading->args.value(QLatin1String(key)).isString())
                return QStringLiteral("a text argument read from a value that is not text");
    } else {
        // The planner answers every sentence the service could not, and only
        // with actions the app has, their arguments in range.
        const LocalPlanner::Plan plan = LocalPlanner::localPlan(QString::fromUtf8(input), {true, true});
        if (plan.reply.isEmpty())
            return QStringLiteral("the planner gave no reply");
        if (plan.action && ActionSchema::problem(*plan.action, plan.args, false))
            return QStringLiteral("the planner chose an action the app does not have: ") + *plan.action;
    }
    return {};
}

QString updateReply(const QByteArray &input)
{
    if (const QString broken = plainServiceWords(input); !broken.isEmpty())
        return broken;
    const auto offer = UpdateReply::read(input);
    if (!offer)
        return {};
    if (offer->url.isEmpty())
        return QStringLiteral("an offer without a download link");
    if (VersionCompare::isNewer(offer->version, offer->version))
        return QStringLiteral("a version newer than itself");
    if (VersionCompare::isNewer(offer->version, QStringLiteral("1.0.0"))
        && VersionCompare::isNewer(QStringLiteral("1.0.0"), offer->version))
        return QStringLiteral("two versions each newer than the other");
    return {};
}

QString tvOriginals(const QByteArray &input)
{
    const QMap<QString, TvOriginals::Values> all = TvOriginals::parse(QString::fromUtf8(input));
    const QStringList known = TvOriginals::names();
    for (auto tv = all.cbegin(); tv != all.cend(); ++tv) {
        if (tv.key().isEmpty() || tv.value().isEmpty())
            return QStringLiteral("a TV kept without a serial or without values");
        for (auto it = tv.value().cbegin(); it != tv.value().cend(); ++it) {
            if (!known.contains(it.key()))
                return QStringLiteral("a name the app never keeps");
            if (!TvOriginals::keepableAs(it.key(), it.value()))
                return QStringLiteral("a value that could not be written back as it was");
        }
    }
    // What the app writes back into the preferences reads as the same values.
    if (TvOriginals::parse(TvOriginals::serialize(all)) != all)
        return QStringLiteral("values that do not survive being stored");
    return {};
}

std::span<const Target> targets()
{
    static const std::array<Target, 7> all{{
        {"fuzz_config_parser", configParser},
        {"fuzz_device_list", deviceList},
        {"fuzz_deep_link", deepLink},
        {"fuzz_tv_readings", tvReadings},
        {"fuzz_agent_reply", agentReply},
        {"fuzz_update_reply", updateReply},
        {"fuzz_tv_originals", tvOriginals},
    }};
    return all;
}

}
