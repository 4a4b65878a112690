#include "SimulatedTv.h"

#include <QJsonArray>

namespace TvSim {

SimulatedTv::SimulatedTv(const Options &options, QObject *parent)
    : QObject(parent), device_(state_, this), requestedAddress_(options.address), requestedPort_(options.port)
{
    state_.model = options.model;
    state_.properties.insert(QStringLiteral("ro.product.model"), options.model);
    state_.properties.insert(QStringLiteral("ro.build.version.sdk"), QString::number(options.sdk));
    device_.setFeatures(QString::fromLatin1(options.android10Install ? kAndroid10Features : kAndroid9Features));
}

bool SimulatedTv::start() { return device_.listen(requestedAddress_, requestedPort_); }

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

}
