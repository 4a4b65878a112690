#pragma once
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
inline constexpr const char *mainActivity = "com.ticara.screensaver/.FlipClockDream$MainActivity";
inline constexpr const char *overlayService = "com.ticara.screensaver/.OverlayClockService";
inline constexpr const char *overlayServiceName = "OverlayClockService";
}

namespace Setting {
inline constexpr const char *privateDnsMode = "private_dns_mode";             // global
inline constexpr const char *privateDnsSpecifier = "private_dns_specifier";   // global
inline constexpr const char *stayOnWhilePluggedIn = "stay_on_while_plugged_in"; // global
inline constexpr const char *screensaverEnabled = "screensaver_enabled";       // secure
inline constexpr const char *screensaverComponents = "screensaver_components"; // secure
inline constexpr const char *screensaverActivateOnSleep = "screensaver_activate_on_sleep"; // secure
inline constexpr const char *screenOffTimeout = "screen_off_timeout";          // system
inline constexpr const char *sdkProperty = "ro.build.version.sdk";
}

}
