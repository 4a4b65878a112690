#pragma once
#include <functional>
#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "Latency.h"

namespace TvSim {

// An installed (or installable) Android package.
struct Package {
    QString name;
    QString versionName;
    qint64 versionCode = 1;
    QString signer;
    QStringList components; // fully qualified, e.g. "com.tv.brevant/com.tv.brevant.MainActivity"
    QString factoryVersionName{}; // an updated system app: the version it shipped with
    QString home{}; // its activity for the HOME intent when it is a launcher the system offers as home
    int targetSdk = 30; // the Android it was built for (Android 14 refuses below 23)
};

// Ways a real TV lets the app down; tests switch them on.
struct Faults {
    bool rejectSetHomeActivity = false;     // older TVs: no `cmd package set-home-activity`
    bool launcherKeepsHome = false;          // Google TV and some vendors: set-home-activity says Success, changes nothing
    bool refuseSetHome = false;              // Google TV, vendor whitelists: "Error: Failed to set default home."
    QStringList unknownHosts;                // names the TV's resolver does not know
    QString resolverThatFails;               // private DNS set to this host: no name resolves any more
    bool vendorOverridesScreensaver = false; // writes to the screensaver settings do not stick
    bool ignorePrivateDnsWrites = false;     // private DNS settings do not stick
    std::optional<QString> installOutcome;   // e.g. "Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]"
    QString failPushPath;                    // a push to this remote path fails
    QString stallPattern;                    // a command line containing this ...
    double stallSeconds = 0;                 // ... answers only after this long
    QString dropAfter;                       // a command line containing this takes the TV off the network once answered
    bool frozen = false;                     // asleep with the connection open: no command is ever answered
    QString refuseAppOps;                    // appops set refused: "unknown" (op not known) or "locked" (no MANAGE_APP_OPS_MODES)
    QString refuseService;                   // am startservice refused: "background", "background-uid", "not-exported", "permission"
    int activityDelayMs = 0;                 // an activity started comes to the front only this long after am start
};

// The TV's own home screen, part of its system: Android TV's, and Google TV's.
inline constexpr const char *kTvLauncher = "com.google.android.tvlauncher/com.google.android.tvlauncher.MainActivity";
inline constexpr const char *kGoogleTvLauncher =
    "com.google.android.apps.tv.launcherx/com.google.android.apps.tv.launcherx.home.HomeActivity";

// Google TV's own screensaver (ambient mode).
inline constexpr const char *kGoogleTvScreensaver = "com.google.android.apps.tv.dreamx/.service.Backdrop";

// Everything the simulated TV remembers.
struct TvState {
    QString product = QStringLiteral("tvsim");
    QString model = QStringLiteral("Mi_TV_4A");
    QString device = QStringLiteral("tvsim");

    QMap<QString, QString> global, secure, system; // absent key: unset ("null")
    QMap<QString, QString> properties;
    QMap<QString, Package> packages;
    QString launcher = QString::fromLatin1(kTvLauncher); // the system's own home screen
    QString homeActivity; // the preferred home (set-home-activity, the home role); empty: none
    QString foreground;           // component of the activity in front
    QString comingToFront;        // started, not yet in front (faults.activityDelayMs)
    qint64 frontAtMs = 0;         // when it will be (QDateTime::currentMSecsSinceEpoch)
    QSet<QString> runningServices; // fully qualified components
    bool stayOn = false;
    QMap<QString, QString> appOps; // "package OP" → mode
    QMap<QString, QByteArray> files;
    qint64 dataSizeKb = 25656980, dataFreeKb = 21085644; // the data partition, as df counts it
    QSet<QString> directories;
    std::optional<QString> receivedConfig; // last JSON Brevant's receiver decoded
    int configsReceived = 0;

    QSet<QByteArray> adbKeys; // public keys of the computers the parent allowed for good, or paired over wireless debugging

    Faults faults;
    Latency latency;
    QStringList serviceLog; // every service string the adb client opened
    QStringList commandLog; // every shell command line run

    TvState();
    int sdk() const; // the Android API level the TV reports
    QMap<QString, QString> *settingsTable(const QString &name);
    bool hasComponent(const QString &component) const;
    // The activity in front now: one started with faults.activityDelayMs comes there once its time is up.
    QString front();
    QJsonObject toJson() const;
    // Takes the TV off the network (set by the simulated TV that owns this state).
    std::function<void()> dropConnection;
};

// "pkg/.Cls" and "pkg/Cls" become "pkg/pkg.Cls"; full names stay as they are.
QString qualifiedComponent(const QString &component);

}
