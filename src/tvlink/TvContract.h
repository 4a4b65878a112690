#pragma once
#include <QString>
#include <QStringList>

// Names on the TV side: the two TV apps, their components, the configuration
// broadcast, the music folder and the settings the app reads and writes.
namespace Tv {

namespace Brevant {
inline constexpr const char *package = "com.tv.brevant";
inline constexpr const char *apkFile = "Brevant.apk";
inline constexpr const char *mainActivity = "com.tv.brevant/.MainActivity";
inline constexpr const char *musicActivity = "com.tv.brevant/.MusicActivity";
inline constexpr const char *studyDream = "com.tv.brevant/.StudyDream";
inline constexpr const char *configReceiver = "com.tv.brevant/.ConfigReceiver";
inline constexpr const char *pushConfigAction = "com.tv.brevant.PUSH_CONFIG";
inline constexpr const char *configExtra = "config_b64";
inline constexpr int includeStoppedPackagesFlag = 32;
inline constexpr const char *musicDir = "/sdcard/Android/data/com.tv.brevant/files/music";
}

namespace Ticara {
inline constexpr const char *package = "com.ticara.screensaver";
inline constexpr const char *apkFile = "TicaraClock.apk";
inline constexpr const char *dream = "com.ticara.screensaver/.FlipClockDream";
// Started by their fully qualified names, as the clock's own launcher does.
inline constexpr const char *mainActivity = "com.ticara.screensaver/com.ticara.screensaver.FlipClockDream$MainActivity";
inline constexpr const char *overlayService = "com.ticara.screensaver/com.ticara.screensaver.OverlayClockService";
inline constexpr const char *overlayServiceName = "OverlayClockService";
}

// A setting of Android's settings provider: its table and its key.
struct SettingName {
    const char *table; // "global", "secure" or "system"
    const char *key;
};

namespace Setting {
inline constexpr SettingName privateDnsMode{"global", "private_dns_mode"};
inline constexpr SettingName privateDnsSpecifier{"global", "private_dns_specifier"};
inline constexpr SettingName stayOnWhilePluggedIn{"global", "stay_on_while_plugged_in"};
inline constexpr SettingName screensaverEnabled{"secure", "screensaver_enabled"};
inline constexpr SettingName screensaverComponents{"secure", "screensaver_components"};
// Google TV 12 and 14 keep the screensaver in use here; other TVs have it as the fallback.
inline constexpr SettingName screensaverDefaultComponent{"secure", "screensaver_default_component"};
inline constexpr SettingName screensaverActivateOnSleep{"secure", "screensaver_activate_on_sleep"};
inline constexpr SettingName screenOffTimeout{"system", "screen_off_timeout"};
}

inline constexpr const char *sdkProperty = "ro.build.version.sdk";
inline constexpr const char *releaseProperty = "ro.build.version.release";

// adb arguments that ask which activity answers the home button.
inline QStringList resolveHomeActivity()
{
    return {"shell", "cmd", "package", "resolve-activity", "--brief", "-a", "android.intent.action.MAIN",
            "-c", "android.intent.category.HOME"};
}

// Shell command lines that read and write one setting.
inline QString settingsGet(SettingName s)
{
    return QStringLiteral("settings get %1 %2").arg(QLatin1String(s.table), QLatin1String(s.key));
}
inline QString settingsPut(SettingName s, const QString &value)
{
    return QStringLiteral("settings put %1 %2 ").arg(QLatin1String(s.table), QLatin1String(s.key)) + value;
}

// One setting and the value the app writes to it (as the shell reads it).
struct SettingWrite {
    SettingName setting;
    QString value;
};
inline QString settingsPut(const SettingWrite &w) { return settingsPut(w.setting, w.value); }

}
