#include "DeviceList.h"

#include "PairingAnswers.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace DeviceList {

namespace {

// The device lines: without "List of devices attached" and the lines adb
// prints while it starts its server ("* daemon started successfully").
QStringList deviceLines(const QString &devicesOutput)
{
    QStringList lines;
    for (const QString &line : devicesOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1String("List of devices")) && !line.startsWith(QLatin1Char('*'))
            && !line.startsWith(QLatin1String("adb server")))
            lines.append(line);
    return lines;
}

bool isField(const QString &word)
{
    static const QRegularExpression field(QStringLiteral("^[a-z_]+:"));
    return field.match(word).hasMatch();
}

bool isState(const QString &word)
{
    static const QStringList states{"device", "offline", "unauthorized", "authorizing", "connecting", "bootloader",
                                    "recovery", "rescue", "sideload", "host", "unknown", "detached"};
    return states.contains(word);
}

State stateFrom(const QString &word)
{
    for (const State state : {State::device, State::offline, State::unauthorized, State::authorizing, State::noPermissions})
        if (wordOf(state) == word)
            return state;
    return State::other;
}

// One line: the serial (which may hold spaces: mDNS names such as
// "adb-XXXX (2)._adb-tls-connect._tcp"), the state (the word before the
// product:/model:/device:/transport_id: fields; "no permissions (…)" is one),
// and the model.
//   192.168.1.20:5555      device product:tvsim model:Mi_TV_4A device:tvsim transport_id:1
//   adb-2233fd19-9mU6UL (2)._adb-tls-connect._tcp   device
//   2G0YC1ZF7T0D3K\tno permissions (missing udev rules? …); see [http://…]
std::optional<Listed> parseLine(const QString &line)
{
    static const QRegularExpression word(QStringLiteral("[^ \t\r]+"));
    QList<QRegularExpressionMatch> words;
    for (auto it = word.globalMatch(line); it.hasNext();)
        words.append(it.next());
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString w = words.at(i).captured();
        QString state;
        if (w == QLatin1String("no") && i + 1 < words.size() && words.at(i + 1).captured() == QLatin1String("permissions"))
            state = QStringLiteral("no permissions");
        else if (isState(w) && std::all_of(words.begin() + i + 1, words.end(),
                                           [](const QRegularExpressionMatch &m) { return isField(m.captured()); }))
            state = w;
        else
            continue;
        Listed listed;
        listed.serial = line.left(words.at(i).capturedStart()).trimmed();
        listed.state = stateFrom(state);
        listed.name = listed.serial;
        for (qsizetype f = i + 1; f < words.size(); ++f)
            if (!words.at(f).captured().startsWith(QLatin1String("transport_id:")))
                listed.fields += words.at(f).captured() + QLatin1Char(' ');
        listed.fields = listed.fields.trimmed();
        const qsizetype at = line.indexOf(QLatin1String(" model:"));
        if (at >= 0) {
            const QString model = line.mid(at + 7).section(QLatin1Char(' '), 0, 0).trimmed();
            if (!model.isEmpty())
                listed.name = QString(model).replace(QLatin1Char('_'), QLatin1Char(' '));
        }
        return listed;
    }
    return std::nullopt;
}

}

QString wordOf(State state)
{
    switch (state) {
    case State::device: return QStringLiteral("device");
    case State::offline: return QStringLiteral("offline");
    case State::unauthorized: return QStringLiteral("unauthorized");
    case State::authorizing: return QStringLiteral("authorizing");
    case State::noPermissions: return QStringLiteral("no permissions");
    case State::other: break;
    }
    return QStringLiteral("other");
}

QList<Listed> devices(const QString &devicesOutput)
{
    QList<Listed> found;
    for (const QString &line : deviceLines(devicesOutput))
        if (const auto listed = parseLine(line))
            found.append(*listed);
    return found;
}

QList<Device> usable(const QString &devicesOutput, const TvIdentity::Guids &guids)
{
    QList<Listed> lines;
    for (const Listed &listed : devices(devicesOutput))
        if (listed.state == State::device)
            lines.append(listed);
    const auto listedTwice = [&lines, &guids](const Listed &mdns) {
        const auto guid = PairingAnswers::guidOfSerial(mdns.serial);
        if (!guid)
            return false;
        for (const Listed &other : lines) {
            if (PairingAnswers::guidOfSerial(other.serial))
                continue;
            if (TvIdentity::sameTv(mdns.serial, other.serial, guids))
                return true;
            if (!guids.contains(*guid) && !mdns.fields.isEmpty() && mdns.fields == other.fields)
                return true;
        }
        return false;
    };
    QList<Device> found;
    for (const Listed &listed : std::as_const(lines))
        if (!listedTwice(listed) && std::none_of(found.cbegin(), found.cend(), [&](const Device &d) { return d.serial == listed.serial; }))
            found.append(Device{listed.serial, listed.name});
    return found;
}

std::optional<Device> choose(const QString &devicesOutput, const QStringList &wishes, const TvIdentity::Guids &guids)
{
    const QList<Device> listed = usable(devicesOutput, guids);
    for (const QString &wish : wishes)
        for (const Device &device : listed)
            if (device.serial == wish)
                return device;
    for (const QString &wish : wishes)
        for (const Device &device : listed)
            if (TvIdentity::sameTv(device.serial, wish, guids))
                return device;
    if (wishes.isEmpty() && listed.size() == 1)
        return listed.first();
    return std::nullopt;
}

std::optional<Device> choose(const QString &devicesOutput, const std::optional<QString> &wish)
{
    return choose(devicesOutput, wish ? QStringList{*wish} : QStringList());
}

std::optional<State> stateOf(const QString &devicesOutput, const QString &serial, const TvIdentity::Guids &guids)
{
    std::optional<State> found;
    for (const Listed &listed : devices(devicesOutput)) {
        if (!TvIdentity::sameTv(listed.serial, serial, guids))
            continue;
        if (listed.state == State::device)
            return listed.state;
        if (!found || listed.serial == serial)
            found = listed.state;
    }
    return found;
}

QString connectAddress(const QString &address)
{
    return address.contains(QLatin1Char(':')) ? address : address + QStringLiteral(":5555");
}

}
