#include "DeviceList.h"

#include <QRegularExpression>
#include <QStringList>

namespace DeviceList {

namespace {

// The lines after "List of devices attached".
QStringList deviceLines(const QString &devicesOutput)
{
    QStringList lines = devicesOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        lines.removeFirst();
    return lines;
}

// Serial, state, then the details.
QStringList wordsOf(const QString &line)
{
    static const QRegularExpression blanks(QStringLiteral("[ \t]+"));
    return line.split(blanks, Qt::SkipEmptyParts);
}

std::optional<Device> parseLine(const QString &line)
{
    const QStringList words = wordsOf(line);
    if (words.size() < 2 || words.at(1) != QLatin1String("device"))
        return std::nullopt;

    Device device{words.at(0), words.at(0)};
    const qsizetype at = line.indexOf(QLatin1String("model:"));
    if (at >= 0) {
        const QStringList pieces = line.mid(at + 6).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!pieces.isEmpty())
            device.name = QString(pieces.first()).replace(QLatin1Char('_'), QLatin1Char(' '));
    }
    return device;
}

}

std::optional<Device> choose(const QString &devicesOutput, const QStringList &preferredSerials)
{
    QList<Device> usable;
    for (const QString &line : deviceLines(devicesOutput))
        if (const auto device = parseLine(line))
            usable.append(*device);
    for (const QString &preferred : preferredSerials)
        for (const Device &device : usable)
            if (device.serial == preferred)
                return device;
    if (usable.isEmpty())
        return std::nullopt;
    return usable.first();
}

std::optional<Device> choose(const QString &devicesOutput, const std::optional<QString> &preferredSerial)
{
    return choose(devicesOutput, preferredSerial ? QStringList{*preferredSerial} : QStringList());
}

std::optional<QString> stateOf(const QString &devicesOutput, const QString &serial)
{
    for (const QString &line : deviceLines(devicesOutput)) {
        const QStringList words = wordsOf(line);
        if (words.size() >= 2 && words.at(0) == serial)
            return words.at(1);
    }
    return std::nullopt;
}

QString connectAddress(const QString &address)
{
    return address.contains(QLatin1Char(':')) ? address : address + QStringLiteral(":5555");
}

}
