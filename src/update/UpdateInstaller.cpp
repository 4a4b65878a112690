#include "UpdateInstaller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QtConcurrent>
#include <QCoroFuture>

#include "BundleSignature.h"
#include "RunningBundle.h"
#include "SwapScript.h"
#include "UpdatePackage.h"
#include "VersionCompare.h"
#include "BuildSettings.h"
#include "core/RuntimeConfig.h"

namespace {

// The first entry directly inside `folder` whose extension is exactly "app".
QString firstApp(const QString &folder)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries)
        if (entry.suffix() == QLatin1String("app") && entry.isDir() && !entry.isSymLink())
            return entry.absoluteFilePath();
    return {};
}

// The version the bundle says it is, read from a plain, small info.json.
std::optional<QString> versionOf(const QString &bundle)
{
    const QString path = QDir(bundle).filePath(QStringLiteral("resources/info.json"));
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile() || info.size() > 64 * 1024)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return UpdatePackage::bundleVersion(file.read(64 * 1024));
}

// Everything about the new bundle that reads its files, off the UI thread:
// the signature over every file, then its version against the offer.
Outcome checkBundle(const QString &newApp, const QByteArray &publicKey, const QString &offered, const QString &running)
{
    if (const Outcome signature = BundleSignature::verify(newApp, publicKey); !signature.ok)
        return signature;
    const std::optional<QString> version = versionOf(newApp);
    if (!version || *version != offered || !VersionCompare::isNewer(*version, running))
        return Outcome::failure(QStringLiteral("更新包的版本不对"));
    return Outcome::success();
}

QString runningVersion()
{
    const QString version = RuntimeConfig::currentVersion();
    return version.isEmpty() ? QStringLiteral("0") : version;
}

}

UpdateInstaller::Host UpdateInstaller::runningApp()
{
    return {[] { return runningBundleOf(QCoreApplication::applicationDirPath()); },
            [] { return QCoreApplication::applicationPid(); }};
}

int &UpdateInstaller::downloadLimitMs()
{
    static int limit = 10 * 60 * 1000;
    return limit;
}

qint64 &UpdateInstaller::downloadMaxBytes()
{
    static qint64 limit = 500LL * 1024 * 1024;
    return limit;
}

QString UpdateInstaller::workFolderPrefix() { return QStringLiteral("quorrel-update-"); }

PackageUnpack::AfterWrite &UpdateInstaller::afterUnpackWrite()
{
    static PackageUnpack::AfterWrite hook;
    return hook;
}

UpdateInstaller::UpdateInstaller(Host host, std::function<void(const QString &)> progress)
    : host_(std::move(host)), progress_(std::move(progress)), download_(network_, [this](int percent) {
          progress_(QStringLiteral("正在下载新版… %1%").arg(percent));
      })
{
}

void UpdateInstaller::cancel() { download_.cancel(); }

QCoro::Task<Outcome> UpdateInstaller::install(UpdateInfo offer)
{
    const Outcome outcome = co_await attempt(std::move(offer));
    // The work folder may hold the package and its unpacked copy, hundreds
    // of MB whose removal takes the disk a while: done on a worker.
    if (work_ && work_->isValid() && !work_->path().isEmpty() && work_->autoRemove()) {
        work_->setAutoRemove(false);
        QFuture<bool> removing = QtConcurrent::run([path = work_->path()] { return QDir(path).removeRecursively(); });
        co_await removing;
        work_.reset();
    }
    co_return outcome;
}

QCoro::Task<Outcome> UpdateInstaller::attempt(UpdateInfo offer)
{
    const QString bundle = host_.bundlePath();
    if (bundle.isEmpty())
        co_return Outcome::failure(QStringLiteral("这份 Quorrel 不是从可写的 Quorrel.app 文件夹运行的（例如装在系统目录里），"
                                                  "不能自己替换。请用当初安装它的方式升级。")
                                   + packageManagerUpdateHint);
    if (!UpdatePackage::urlAllowed(QUrl(offer.url), BuildSettings::httpUpdatesAllowed))
        co_return Outcome::failure(QStringLiteral("更新包的地址不安全（只接受 https）"));

    // Private to this user (0700), and removed with this installer unless the swap takes it over.
    work_.emplace(QDir::temp().filePath(workFolderPrefix() + QStringLiteral("XXXXXX")));
    if (!work_->isValid())
        co_return Outcome::failure(QStringLiteral("无法创建文件夹 ") + QDir::tempPath());
    const QDir work(work_->path());

    const QString zip = work.filePath(QStringLiteral("app.zip"));
    progress_(QStringLiteral("正在下载新版…"));
    const QUrl url(offer.url);
    const PackageDownload::Limits limits{std::chrono::milliseconds(downloadLimitMs()), downloadMaxBytes(),
                                         BuildSettings::httpUpdatesAllowed};
    if (const Outcome downloaded = co_await download_.fetch(url, zip, limits); !downloaded.ok)
        co_return downloaded;

    progress_(QStringLiteral("正在解压…"));
    const QString unzipped = work.filePath(QStringLiteral("unzipped"));
    if (const Outcome unpacked = co_await unpack(zip, unzipped); !unpacked.ok)
        co_return unpacked;
    const QString newApp = firstApp(unzipped);
    if (newApp.isEmpty())
        co_return Outcome::failure(QStringLiteral("更新包里没有 app"));

    // Nothing is replaced unless the new bundle is intact, signed by the
    // publisher and the version offered. Its files are read on a worker.
    const QByteArray publicKey = RuntimeConfig::updatePublicKey().toLatin1();
    const Outcome checked = co_await QtConcurrent::run(checkBundle, newApp, publicKey, offer.version, runningVersion());
    if (!checked.ok)
        co_return checked;
    co_return startSwap(bundle, newApp);
}

// On a worker: the archive's own directory is not believed, what is written is counted.
QCoro::Task<Outcome> UpdateInstaller::unpack(QString zip, QString into)
{
    PackageUnpack::Limits limits;
    limits.maxBytes = UpdatePackage::unpackLimit(QFileInfo(zip).size());
    const PackageUnpack::AfterWrite watch = afterUnpackWrite();
    co_return co_await QtConcurrent::run(PackageUnpack::unpack, zip, into, limits, watch);
}

Outcome UpdateInstaller::startSwap(const QString &bundle, const QString &newApp)
{
    const QString work = work_->path();
    QSaveFile script(QDir(work).filePath(QStringLiteral("update.sh")));
    if (!script.open(QIODevice::WriteOnly)
        || script.write(SwapScript::build(host_.processId(), bundle, newApp, work, host_.toolsPath()).toUtf8()) < 0 || !script.commit())
        return Outcome::failure(QStringLiteral("写不出替换用的脚本（磁盘满了或临时文件夹不能写）：") + script.errorString());
    if (!QFile::setPermissions(script.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                      | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                      | QFileDevice::ReadOther | QFileDevice::ExeOther))
        return Outcome::failure(QStringLiteral("无法设置脚本权限"));
    if (!QProcess::startDetached(QStringLiteral("/bin/bash"), {script.fileName()}))
        return Outcome::failure(QStringLiteral("无法启动替换脚本"));
    work_->setAutoRemove(false); // the swap script removes it once the new app runs
    return Outcome::success();
}
