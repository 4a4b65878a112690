// Downloading, unpacking, verifying and swapping in a new version of the app.
#include "app/HelperModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QProcess>
#include <QSaveFile>
#include <QUuid>
#include <QtConcurrent>
#include <QCoroFuture>
#include <QCoroTimer>
#include <chrono>

#include "BundleSignature.h"
#include "RunningBundle.h"
#include "SwapScript.h"
#include "UpdatePackage.h"
#include "VersionCompare.h"
#include "app/HttpUtil.h"
#include "app/RuntimeConfig.h"
#include "BuildSettings.h"

using S = ModelState;
using namespace std::chrono_literals;

namespace {

const QString kUnzip = QStringLiteral("/usr/bin/unzip");

struct UpdateFailure {
    QString description;
};
struct UpdateCancelled {};

HelperModel::UpdateHost defaultHost()
{
    return {[] { return runningBundleOf(QCoreApplication::applicationDirPath()); },
            [] { return QCoreApplication::applicationPid(); }, [] { QCoreApplication::quit(); }};
}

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
std::optional<QString> checkBundle(const QString &newApp, const QByteArray &publicKey, const QString &offered,
                                   const QString &running)
{
    if (const auto rejected = BundleSignature::verify(newApp, publicKey))
        return rejected;
    const std::optional<QString> version = versionOf(newApp);
    if (!version || *version != offered || !VersionCompare::isNewer(*version, running))
        return QStringLiteral("更新包的版本不对");
    return std::nullopt;
}

}

int &HelperModel::updateDownloadLimitMs()
{
    static int limit = 10 * 60 * 1000;
    return limit;
}

qint64 &HelperModel::updateDownloadMaxBytes()
{
    static qint64 limit = 500LL * 1024 * 1024;
    return limit;
}

void HelperModel::cancelUpdate()
{
    if (!state_.updating)
        return;
    updateCancelled_ = true;
    if (download_)
        download_->abort();
}

QCoro::Task<> HelperModel::performUpdate()
{
    if (!state_.update || !QUrl(state_.update->url).isValid() || QUrl(state_.update->url).scheme().isEmpty())
        co_return;
    const UpdateHost host = updateHost_.bundlePath ? updateHost_ : defaultHost();
    const UpdateInfo offer = *state_.update;
    const QPointer<HelperModel> self(this);
    updateCancelled_ = false;
    set(&S::updating, true);
    set(&S::updateProgress, QStringLiteral("正在下载新版…"));

    QString failure;
    QString work;
    bool cancelled = false;
    try {
        const QString bundle = host.bundlePath();
        if (bundle.isEmpty())
            throw UpdateFailure{QStringLiteral("这份 Quorrel 不是从可写的 Quorrel.app 文件夹运行的（例如装在系统目录里），"
                                               "不能自己替换。请用当初安装它的方式（例如软件包管理器）升级")};
        if (!UpdatePackage::urlAllowed(QUrl(offer.url), BuildSettings::httpUpdatesAllowed))
            throw UpdateFailure{QStringLiteral("更新包的地址不安全（只接受 https）")};

        work = QDir::temp().filePath(QStringLiteral("dadidor-update-")
                                     + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        if (!QDir().mkpath(work))
            throw UpdateFailure{QStringLiteral("无法创建文件夹 ") + work};
        QFile::setPermissions(work, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        // The download goes straight into the work folder, bounded in time and size.
        const QString zip = QDir(work).filePath(QStringLiteral("app.zip"));
        QFile package(zip);
        if (!package.open(QIODevice::WriteOnly))
            throw UpdateFailure{package.errorString()};
        HttpUtil::ReplyPtr reply(network_.get(QNetworkRequest(QUrl(offer.url))));
        download_ = reply.get();
        QObject::connect(reply.get(), &QNetworkReply::readyRead, this,
                         [r = reply.get(), &package] { package.write(r->readAll()); });
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, this, [this](qint64 got, qint64 total) {
            if (total > 0)
                set(&S::updateProgress, QStringLiteral("正在下载新版… %1%").arg(got * 100 / total));
        });
        co_await HttpUtil::finish(reply.get(), std::chrono::milliseconds(updateDownloadLimitMs()), updateDownloadMaxBytes());
        if (!self)
            co_return;
        download_ = nullptr;
        if (updateCancelled_)
            throw UpdateCancelled{};
        package.write(reply->readAll());
        if (HttpUtil::transportFailed(*reply))
            throw UpdateFailure{HttpUtil::transportDescription(*reply)};
        if (!package.flush())
            throw UpdateFailure{package.errorString()};
        const qint64 packageBytes = package.size();
        package.close();

        // What the archive holds, before any of it is unpacked.
        set(&S::updateProgress, QStringLiteral("正在解压…"));
        const QStringList totalsArgs{QStringLiteral("-Z"), QStringLiteral("-t"), zip};
        const CmdResult totals = co_await exec(kUnzip, totalsArgs, 60);
        const QStringList namesArgs{QStringLiteral("-Z1"), zip};
        const CmdResult names = co_await exec(kUnzip, namesArgs, 60);
        if (!self)
            co_return;
        const std::optional<qint64> unpacked = UpdatePackage::uncompressedTotal(totals.out);
        if (totals.code != 0 || names.code != 0 || !unpacked)
            throw UpdateFailure{QStringLiteral("解压失败")};
        if (*unpacked > UpdatePackage::unpackLimit(packageBytes))
            throw UpdateFailure{QStringLiteral("更新包解压后太大，不像是正常的新版本")};
        for (const QString &name : names.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (!UpdatePackage::entryNameSafe(name))
                throw UpdateFailure{QStringLiteral("更新包里有指向包外的路径")};

        const QString unzipped = QDir(work).filePath(QStringLiteral("unzipped"));
        if (!QDir().mkpath(unzipped))
            throw UpdateFailure{QStringLiteral("无法创建文件夹 ") + unzipped};
        const QStringList unzipArgs{QStringLiteral("-q"), zip, QStringLiteral("-d"), unzipped};
        const CmdResult unpackedResult = co_await exec(kUnzip, unzipArgs, 180);
        if (!self)
            co_return;
        if (unpackedResult.code != 0)
            throw UpdateFailure{QStringLiteral("解压失败")};
        const QString newApp = firstApp(unzipped);
        if (newApp.isEmpty())
            throw UpdateFailure{QStringLiteral("更新包里没有 app")};

        // Nothing is replaced unless the new bundle is intact, signed by the
        // publisher and the version offered. Its files are read on a worker.
        const QByteArray publicKey = RuntimeConfig::updatePublicKey().toLatin1();
        const QString running = currentVersion();
        const std::optional<QString> rejected = co_await QtConcurrent::run(checkBundle, newApp, publicKey, offer.version, running);
        if (!self)
            co_return;
        if (rejected)
            throw UpdateFailure{*rejected};

        QSaveFile script(QDir(work).filePath(QStringLiteral("update.sh")));
        if (!script.open(QIODevice::WriteOnly)
            || script.write(SwapScript::build(host.processId(), bundle, newApp, work).toUtf8()) < 0 || !script.commit())
            throw UpdateFailure{script.errorString()};
        if (!QFile::setPermissions(script.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                          | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                          | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                          | QFileDevice::ExeOther))
            throw UpdateFailure{QStringLiteral("无法设置脚本权限")};
        if (!QProcess::startDetached(QStringLiteral("/bin/bash"), {script.fileName()}))
            throw UpdateFailure{QStringLiteral("无法启动替换脚本")};
    } catch (const UpdateFailure &error) {
        failure = error.description;
    } catch (const UpdateCancelled &) {
        cancelled = true;
    } catch (const std::exception &error) {
        failure = QString::fromLocal8Bit(error.what());
    } catch (...) {
        failure = QStringLiteral("意外错误");
    }
    download_ = nullptr;

    if (cancelled || !failure.isEmpty()) {
        // Nothing of a failed or cancelled update stays behind.
        if (!work.isEmpty())
            QDir(work).removeRecursively();
        set(&S::updateProgress, QString());
        if (cancelled)
            log(LogKind::info, QStringLiteral("已取消下载新版"));
        else
            set(&S::errorText, QStringLiteral("更新失败：") + failure + QStringLiteral("\n可以到官网手动下载新版覆盖。"));
        set(&S::updating, false);
        co_return;
    }
    log(LogKind::ok, QStringLiteral("新版本已下载，正在替换并重启…"));
    co_await QCoro::sleepFor(400ms);
    host.quit();
    set(&S::updating, false);
}
