#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The desktop's own software updater, opened on its list of updates: a copy
// installed from the Debian package is brought up to date there (or by apt).
struct SoftwareUpdater {
    QString program; // an absolute path
    QStringList arguments;
};

namespace SoftwareUpdaters {

// GNOME Software, then KDE's Discover. Named by absolute path, so a PATH
// changed in the parent's session cannot put another program in their place.
const QList<SoftwareUpdater> &known();

// The first known updater whose program is an executable file.
std::optional<SoftwareUpdater> installed(const std::function<bool(const QString &)> &isExecutable);
std::optional<SoftwareUpdater> installed();

}
