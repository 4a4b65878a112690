#pragma once
#include <QByteArray>
#include <optional>

#include "TvState.h"

namespace TvSim {

// The simulated TV's package files: a magic line, the manifest as one JSON
// line, then any payload (so that tests can make large packages).
namespace ApkFile {
QByteArray make(const Package &manifest, qsizetype payloadBytes = 0);
std::optional<Package> read(const QByteArray &bytes);
}

// Android's install and uninstall rules. Both return the package manager's
// one-line answer ("Success" or "Failure [...]").
namespace PackageManager {
QString install(TvState &tv, const QByteArray &apk, const QStringList &flags);
QString uninstall(TvState &tv, const QString &package);
}

}
