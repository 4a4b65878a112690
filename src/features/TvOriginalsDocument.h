#pragma once
#include <QMap>
#include <QString>
#include <QStringList>

#include "TvCatalog.h"
#include "tvlink/TvContract.h"

// The preferences document that keeps what each TV had before the app first
// changed it. Pure: no I/O.
namespace TvOriginals {

// One TV's kept values: "table/key" → the value `settings get` printed
// ("null": the setting was unset), and `homeName` → the activity that
// answered the home button.
using Values = QMap<QString, QString>;
using TvCatalog::homeName;

// {"<serial>": {"<name>": "<value>", …}, …}; anything unreadable is dropped.
QMap<QString, Values> parse(const QString &document);
QString serialize(const QMap<QString, Values> &all);
QString nameOf(Tv::SettingName setting);
// Every name that can be kept, in the order the parent reads them.
QStringList names();
// The labels of the kept names, in that order.
QStringList labelsOf(const Values &values);
// What the parent reads for a kept name ("休眠时间", "桌面", …).
QString labelOf(const QString &name);
// A value read from the TV that can be kept and written back as it was:
// one line of printable text, not too long.
bool keepable(const QString &value);
// A known name with a value that can be kept for it; for the home screen,
// a launcher (never the chooser Android shows when none is preferred).
bool keepableAs(const QString &name, const QString &value);
// A value of the form its setting takes, so that writing it back cannot do
// anything but set that setting: a number for the timeouts and switches,
// components ("pkg/.Cls", comma-separated) for the screensaver and the
// launcher, a mode word and a host name for private DNS; "null" (unset) for
// any setting.
bool writableAs(const QString &name, const QString &value);

}
