#include "SoftwareUpdater.h"

#include <QFileInfo>

namespace SoftwareUpdaters {

const QList<SoftwareUpdater> &known()
{
    static const QList<SoftwareUpdater> updaters{
        {QStringLiteral("/usr/bin/gnome-software"), {QStringLiteral("--mode=updates")}},
        {QStringLiteral("/usr/bin/plasma-discover"), {QStringLiteral("--mode"), QStringLiteral("Update")}},
    };
    return updaters;
}

std::optional<SoftwareUpdater> installed(const std::function<bool(const QString &)> &isExecutable)
{
    for (const SoftwareUpdater &updater : known())
        if (isExecutable(updater.program))
            return updater;
    return std::nullopt;
}

std::optional<SoftwareUpdater> installed()
{
    return installed([](const QString &path) {
        const QFileInfo file(path);
        return file.isFile() && file.isExecutable();
    });
}

}
