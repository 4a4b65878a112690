#include "DeviceList.h"

#include <QRegularExpression>
#include <QStringList>

namespace DeviceList {

namespace {

std::optional<Device> parseLine(const QString &line)
{
    static const QRegularExpression blanks(QStringLiteral("[ \t]+"));
    const QStringList words = line.split(blanks, Qt::SkipEmptyParts);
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

std::optional<Device> choose(const QString &devicesOutput, const std::optional<QString> &preferredSerial)
{
    QStringList lines = devicesOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        lines.removeFirst(); // "List of devices attached"

    std::optional<Device> firstUsable;
    for (const QString &line : lines) {
        const auto device = parseLine(line);
        if (!device)
            continue;
        if (preferredSerial && *preferredSerial == device->serial)
            return device;
        if (!firstUsable)
            firstUsable = device;
    }
    return firstUsable;
}

}
