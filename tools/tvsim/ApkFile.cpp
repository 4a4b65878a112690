#include "ApkFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace TvSim {

namespace {
const QByteArray kMagic = QByteArrayLiteral("TVSIMAPK1\n");
}

QByteArray ApkFile::make(const Package &p, qsizetype payloadBytes)
{
    const QJsonObject manifest{{"package", p.name},
                               {"versionName", p.versionName},
                               {"versionCode", p.versionCode},
                               {"signer", p.signer},
                               {"targetSdk", p.targetSdk},
                               {"components", QJsonArray::fromStringList(p.components)}};
    QByteArray bytes = kMagic + QJsonDocument(manifest).toJson(QJsonDocument::Compact) + '\n';
    bytes.append(payloadBytes, 'x');
    return bytes;
}

std::optional<Package> ApkFile::read(const QByteArray &bytes)
{
    if (!bytes.startsWith(kMagic))
        return std::nullopt;
    const qsizetype end = bytes.indexOf('\n', kMagic.size());
    const QJsonObject m =
        QJsonDocument::fromJson(bytes.mid(kMagic.size(), end < 0 ? -1 : end - kMagic.size())).object();
    if (m.value("package").toString().isEmpty())
        return std::nullopt;
    Package p;
    p.name = m.value("package").toString();
    p.versionName = m.value("versionName").toString();
    p.versionCode = m.value("versionCode").toInteger(1);
    p.signer = m.value("signer").toString();
    p.targetSdk = m.value("targetSdk").toInt(30);
    for (const QJsonValue &c : m.value("components").toArray())
        p.components.append(qualifiedComponent(c.toString()));
    return p;
}

QString PackageManager::install(TvState &tv, const QByteArray &apk, const QStringList &flags)
{
    if (tv.faults.installOutcome)
        return *tv.faults.installOutcome;
    const auto package = ApkFile::read(apk);
    if (!package)
        return QStringLiteral("Failure [INSTALL_PARSE_FAILED_NOT_APK: Failed to parse /data/app/vmdl.tmp/base.apk: "
                              "Failed to read manifest from /data/app/vmdl.tmp/base.apk]");
    // Android 14 refuses apps built for Android 5.1 or older, unless told to let them through.
    if (tv.sdk() >= 34 && package->targetSdk < 23 && !flags.contains(QLatin1String("--bypass-low-target-sdk-block")))
        return QStringLiteral("Failure [INSTALL_FAILED_DEPRECATED_SDK_VERSION: App package must target at least SDK version 23, "
                              "but found %1]")
            .arg(package->targetSdk);
    const auto installed = tv.packages.constFind(package->name);
    if (installed != tv.packages.cend()) {
        if (!flags.contains(QLatin1String("-r")))
            return QStringLiteral("Failure [INSTALL_FAILED_ALREADY_EXISTS: Attempt to re-install %1 without first "
                                  "uninstalling.]")
                .arg(package->name);
        if (installed->signer != package->signer)
            return QStringLiteral("Failure [INSTALL_FAILED_UPDATE_INCOMPATIBLE: Package %1 signatures do not match "
                                  "previously installed version; ignoring!]")
                .arg(package->name);
        if (package->versionCode < installed->versionCode && !flags.contains(QLatin1String("-d")))
            return QStringLiteral("Failure [INSTALL_FAILED_VERSION_DOWNGRADE]");
    }
    tv.packages.insert(package->name, *package);
    return QStringLiteral("Success");
}

QString PackageManager::uninstall(TvState &tv, const QString &package)
{
    if (!tv.packages.remove(package))
        return QStringLiteral("Failure [DELETE_FAILED_INTERNAL_ERROR]");
    if (tv.foreground.startsWith(package + QLatin1Char('/')))
        tv.foreground.clear();
    if (tv.homeActivity.startsWith(package + QLatin1Char('/')))
        tv.homeActivity.clear();
    for (auto it = tv.runningServices.begin(); it != tv.runningServices.end();)
        it = it->startsWith(package + QLatin1Char('/')) ? tv.runningServices.erase(it) : std::next(it);
    return QStringLiteral("Success");
}

}
