#pragma once
#include <QCoroTask>
#include <QString>

// Makes the desktop know that Quorrel opens quorrel:// links: a .desktop
// entry for this user pointing at the running binary, its icon, and the
// default handler for x-scheme-handler/quorrel. Writes only what is missing
// or points elsewhere.
namespace DesktopRegistration {

inline constexpr const char *desktopFileName = "quorrel.desktop";
inline constexpr const char *schemeType = "x-scheme-handler/quorrel";
// The PNG sizes of the icon beside its SVG, in the user's hicolor theme.
inline constexpr int iconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

// Off when QRL_NO_DESKTOP_REGISTRATION is set (tests, packaged installs).
bool enabled();

// The .desktop entry for `binary`, its path in double quotes (with \, ", `
// and $ escaped) when it holds a character an Exec line cannot take bare.
QString desktopEntry(const QString &binary);

// `mimeapps.list` with quorrel.desktop as the default handler, keeping every
// other line; unchanged when it already says so.
QString withDefaultHandler(const QString &mimeappsList);
// The same without Quorrel's line (for uninstalling).
QString withoutDefaultHandler(const QString &mimeappsList);

// Does what is missing; true when it wrote anything.
QCoro::Task<bool> ensure(QString binary);

}
