#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// Pure readers of what the TV prints back to shell commands.
namespace TvReadings {

// The word after "versionName=" in `dumpsys package … | grep versionName`;
// none when the package is not installed.
std::optional<QString> versionName(const QString &dumpsysOutput);

// One name per line of `ls -1`; error lines that reach the output are dropped,
// and a TV that ends its lines with CR LF is read the same.
QStringList trackNames(const QString &listing);

}
