#include "SimulatedTv.h"

#include <QJsonArray>

namespace TvSim {

namespace {

// ro.build.version.release for an API level, as the TVs of that version report it.
QString releaseOf(int sdk)
{
    static const QMap<int, QString> releases{{21, "5.0"},   {22, "5.1"}, {23, "6.0"}, {24, "7.0"}, {25, "7.1.2"},
                                             {26, "8.0.0"}, {27, "8.1.0"}, {28, "9"}, {29, "10"}, {30, "11"},
                                             {31, "12"},    {32, "12"},   {33, "13"}, {34, "14"}, {35, "15"}};
    return releases.value(sdk);
}

}

std::optional<SimulatedTv::Options> SimulatedTv::Options::profile(const QString &name)
{
    Options options;
    if (name == QLatin1String("android12"))
        options.sdk = 31;
    else if (name == QLatin1String("android14"))
        options.sdk = 34;
    else
        return std::nullopt;
    options.android10Install = true;
    options.launcher = QString::fromLatin1(kGoogleTvLauncher);
    options.refuseSetHome = true;
    options.defaultScreensaver = QString::fromLatin1(kGoogleTvScreensaver);
    return options;
}

SimulatedTv::SimulatedTv(const Options &options, QObject *parent)
    : QObject(parent), device_(state_, this), requestedAddress_(options.address), requestedPort_(options.port)
{
    state_.model = options.model;
    state_.properties.insert(QStringLiteral("ro.product.model"), options.model);
    state_.properties.insert(QStringLiteral("ro.build.version.sdk"), QString::number(options.sdk));
    if (const QString release = releaseOf(options.sdk); !release.isEmpty())
        state_.properties.insert(QStringLiteral("ro.build.version.release"), release);
    state_.launcher = qualifiedComponent(options.launcher);
    state_.faults.refuseSetHome = options.refuseSetHome;
    if (!options.defaultScreensaver.isEmpty())
        state_.secure.insert(QStringLiteral("screensaver_default_component"), options.defaultScreensaver);
    state_.latency = options.latency;
    device_.setFeatures(QString::fromLatin1(options.android10Install ? kAndroid10Features : kAndroid9Features));
    device_.setRequireAuth(options.requireAuth);
    state_.dropConnection = [this] { device_.setOnline(false); };
    setSecondLauncher(options.secondLauncher);
    if (options.wireless) {
        wireless_ = new WirelessDebugging(state_, device_, requestedAddress_, this);
        QObject::connect(wireless_, &WirelessDebugging::changed, this, &SimulatedTv::wirelessChanged);
    }
}

bool SimulatedTv::start()
{
    if (wireless_) // the classic port stays closed
        return wireless_->setOn(true) && wireless_->setPairing(true);
    return device_.listen(requestedAddress_, requestedPort_);
}

void SimulatedTv::revoke()
{
    state_.adbKeys.clear();
    if (wireless_)
        wireless_->keysForgotten();
}

bool SimulatedTv::setWireless(bool on) { return wireless_ && wireless_->setOn(on); }

bool SimulatedTv::setPairing(bool on) { return wireless_ && wireless_->setPairing(on); }

void SimulatedTv::setPairingCode(const QString &code)
{
    if (wireless_)
        wireless_->setCode(code);
}

void SimulatedTv::reboot()
{
    if (wireless_) {
        wireless_->setOn(false);
        return;
    }
    device_.dropAll();
}

void SimulatedTv::setSecondLauncher(bool on)
{
    const Package launcher = secondLauncher();
    if (on)
        install(launcher);
    else
        state_.packages.remove(launcher.name);
}

void SimulatedTv::loadState(const QJsonObject &document)
{
    for (const char *name : {"global", "secure", "system"}) {
        const QJsonObject table = document.value(QLatin1String(name)).toObject();
        for (auto it = table.begin(); it != table.end(); ++it)
            state_.settingsTable(QLatin1String(name))->insert(it.key(), it.value().toString());
    }
    const QJsonObject properties = document.value("properties").toObject();
    for (auto it = properties.begin(); it != properties.end(); ++it)
        state_.properties.insert(it.key(), it.value().toString());
    const QJsonObject packages = document.value("packages").toObject();
    for (auto it = packages.begin(); it != packages.end(); ++it) {
        const QJsonObject p = it.value().toObject();
        Package package{it.key(), p.value("versionName").toString(), p.value("versionCode").toInteger(1),
                        p.value("signer").toString(), {}};
        for (const QJsonValue &c : p.value("components").toArray())
            package.components.append(qualifiedComponent(c.toString()));
        if (const QString home = p.value("home").toString(); !home.isEmpty())
            package.home = qualifiedComponent(home);
        install(package);
    }
}

Package SimulatedTv::brevant(const QString &versionName, qint64 versionCode, const QString &signer)
{
    const QString p = QStringLiteral("com.tv.brevant");
    return Package{p, versionName, versionCode, signer,
                   {p + "/" + p + ".MainActivity", p + "/" + p + ".MusicActivity", p + "/" + p + ".StudyDream",
                    p + "/" + p + ".ConfigReceiver"}};
}

Package SimulatedTv::ticaraClock(const QString &versionName, qint64 versionCode)
{
    const QString p = QStringLiteral("com.ticara.screensaver");
    return Package{p, versionName, versionCode, QStringLiteral("ticara-release"),
                   {p + "/" + p + ".FlipClockDream", p + "/" + p + ".FlipClockDream$MainActivity",
                    p + "/" + p + ".OverlayClockService"}};
}

Package SimulatedTv::secondLauncher()
{
    const QString p = QStringLiteral("org.tvsim.launcher");
    Package launcher{p, QStringLiteral("2.0"), 20, QStringLiteral("launcher-release"), {p + "/" + p + ".HomeActivity"}};
    launcher.home = launcher.components.first();
    return launcher;
}

}
