#include "UpdateInstaller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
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
#include "core/HttpUtil.h"
#include "core/RuntimeConfig.h"
#include "tvlink/CommandRunner.h"

namespace {

const QString kUnzip = QStringLiteral("/usr/bin/unzip");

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

UpdateInstaller::UpdateInstaller(Host host, std::function<void(const QString &)> progress)
    : host_(std::move(host)), progress_(std::move(progress))
{
}

void UpdateInstaller::cancel()
{
    cancelled_ = true;
    if (download_)
        download_->abort();
}

QCoro::Task<Outcome> UpdateInstaller::install(UpdateInfo offer)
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
    if (const Outcome downloaded = co_await download(offer.url, zip); !downloaded.ok)
        co_return downloaded;

    progress_(QStringLiteral("正在解压…"));
    const QString unzipped = work.filePath(QStringLiteral("unzipped"));
    if (const Outcome unpacked = co_await unpack(zip, QFileInfo(zip).size(), unzipped); !unpacked.ok)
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

QCoro::Task<Outcome> UpdateInstaller::download(QString url, QString zip)
{
    QFile package(zip);
    if (!package.open(QIODevice::WriteOnly))
        co_return Outcome::failure(package.errorString());
    progress_(QStringLiteral("正在下载新版…"));
    HttpUtil::ReplyPtr reply(network_.get(QNetworkRequest(QUrl(url))));
    download_ = reply.get();
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(),
                     [r = reply.get(), &package] { package.write(r->readAll()); });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(), [this](qint64 got, qint64 total) {
        if (total > 0)
            progress_(QStringLiteral("正在下载新版… %1%").arg(got * 100 / total));
    });
    co_await HttpUtil::finish(reply.get(), std::chrono::milliseconds(downloadLimitMs()), downloadMaxBytes());
    download_ = nullptr;
    if (cancelled_)
        co_return Outcome::cancelledByParent(QStringLiteral("已取消下载新版"));
    package.write(reply->readAll());
    if (HttpUtil::transportFailed(*reply))
        co_return Outcome::failure(HttpUtil::transportDescription(*reply));
    if (!package.flush())
        co_return Outcome::failure(package.errorString());
    co_return Outcome::success();
}

// What the archive holds is checked before any of it is unpacked.
QCoro::Task<Outcome> UpdateInstaller::unpack(QString zip, qint64 packageBytes, QString into)
{
    const QStringList totalsArgs{QStringLiteral("-Z"), QStringLiteral("-t"), zip};
    const CmdResult totals = co_await CommandRunner::exec(kUnzip, totalsArgs, 60);
    const QStringList namesArgs{QStringLiteral("-Z1"), zip};
    const CmdResult names = co_await CommandRunner::exec(kUnzip, namesArgs, 60);
    const std::optional<qint64> unpacked = UpdatePackage::uncompressedTotal(totals.out);
    if (totals.code != 0 || names.code != 0 || !unpacked)
        co_return Outcome::failure(QStringLiteral("解压失败"));
    if (*unpacked > UpdatePackage::unpackLimit(packageBytes))
        co_return Outcome::failure(QStringLiteral("更新包解压后太大，不像是正常的新版本"));
    for (const QString &name : names.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!UpdatePackage::entryNameSafe(name))
            co_return Outcome::failure(QStringLiteral("更新包里有指向包外的路径"));

    if (!QDir().mkpath(into))
        co_return Outcome::failure(QStringLiteral("无法创建文件夹 ") + into);
    const QStringList unzipArgs{QStringLiteral("-q"), zip, QStringLiteral("-d"), into};
    const CmdResult result = co_await CommandRunner::exec(kUnzip, unzipArgs, 180);
    if (result.code != 0)
        co_return Outcome::failure(QStringLiteral("解压失败"));
    co_return Outcome::success();
}

Outcome UpdateInstaller::startSwap(const QString &bundle, const QString &newApp)
{
    const QString work = work_->path();
    QSaveFile script(QDir(work).filePath(QStringLiteral("update.sh")));
    if (!script.open(QIODevice::WriteOnly)
        || script.write(SwapScript::build(host_.processId(), bundle, newApp, work).toUtf8()) < 0 || !script.commit())
        return Outcome::failure(script.errorString());
    if (!QFile::setPermissions(script.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                      | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                      | QFileDevice::ReadOther | QFileDevice::ExeOther))
        return Outcome::failure(QStringLiteral("无法设置脚本权限"));
    if (!QProcess::startDetached(QStringLiteral("/bin/bash"), {script.fileName()}))
        return Outcome::failure(QStringLiteral("无法启动替换脚本"));
    work_->setAutoRemove(false); // the swap script removes it once the new app runs
    return Outcome::success();
}
