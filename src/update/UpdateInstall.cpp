// Downloading, unpacking, verifying and swapping in a new version of the app.
#include "app/HelperModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QUuid>
#include <QCoroSignal>
#include <QCoroTimer>
#include <chrono>

#include "BundleSignature.h"
#include "RunningBundle.h"
#include "SwapScript.h"
#include "app/HttpUtil.h"
#include "app/RuntimeConfig.h"

using S = ModelState;
using namespace std::chrono_literals;

namespace {

const QString kUnzip = QStringLiteral("/usr/bin/unzip");

struct UpdateFailure {
    QString description;
};

HelperModel::UpdateHost defaultHost()
{
    return {[] { return runningBundleOf(QCoreApplication::applicationDirPath()); }, [] { return QCoreApplication::applicationPid(); }, [] { QCoreApplication::quit(); }};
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

}

QCoro::Task<> HelperModel::performUpdate()
{
    if (!state_.update || !QUrl(state_.update->url).isValid() || QUrl(state_.update->url).scheme().isEmpty())
        co_return;
    const UpdateHost host = updateHost_.bundlePath ? updateHost_ : defaultHost();
    set(&S::updating, true);
    set(&S::updateProgress, QStringLiteral("正在下载新版…"));

    QString failure;
    try {
        const QString bundle = host.bundlePath();
        if (bundle.isEmpty())
            throw UpdateFailure{QStringLiteral("这份 Quorrel 不是从可写的 Quorrel.app 文件夹运行的（例如装在系统目录里），"
                                               "不能自己替换。请用当初安装它的方式（例如软件包管理器）升级")};

        // Download into a temporary file, showing how far it got.
        QTemporaryFile download(QDir::temp().filePath(QStringLiteral("quorrel-download-XXXXXX")));
        if (!download.open())
            throw UpdateFailure{download.errorString()};
        HttpUtil::ReplyPtr reply(network_.get(QNetworkRequest(QUrl(state_.update->url))));
        QObject::connect(reply.get(), &QNetworkReply::readyRead, this,
                         [r = reply.get(), &download] { download.write(r->readAll()); });
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, this, [this](qint64 got, qint64 total) {
            if (total > 0)
                set(&S::updateProgress, QStringLiteral("正在下载新版… %1%").arg(got * 100 / total));
        });
        if (!reply->isFinished())
            co_await qCoro(reply.get(), &QNetworkReply::finished);
        download.write(reply->readAll());
        if (!HttpUtil::status(*reply) && reply->error() != QNetworkReply::NoError)
            throw UpdateFailure{HttpUtil::transportDescription(*reply)};
        if (!download.flush())
            throw UpdateFailure{download.errorString()};
        download.close();

        const QString work = QDir::temp().filePath(QStringLiteral("dadidor-update-")
                                                   + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        if (!QDir().mkpath(work))
            throw UpdateFailure{QStringLiteral("无法创建文件夹 ") + work};
        const QString zip = QDir(work).filePath(QStringLiteral("app.zip"));
        if (!download.rename(zip))
            throw UpdateFailure{download.errorString()};
        download.setAutoRemove(false);

        set(&S::updateProgress, QStringLiteral("正在解压…"));
        const QString unzipped = QDir(work).filePath(QStringLiteral("unzipped"));
        if (!QDir().mkpath(unzipped))
            throw UpdateFailure{QStringLiteral("无法创建文件夹 ") + unzipped};
        const QStringList unzipArgs{QStringLiteral("-q"), zip, QStringLiteral("-d"), unzipped};
        const CmdResult unpacked = co_await exec(kUnzip, unzipArgs, 180);
        if (unpacked.code != 0)
            throw UpdateFailure{QStringLiteral("解压失败")};
        const QString newApp = firstApp(unzipped);
        if (newApp.isEmpty())
            throw UpdateFailure{QStringLiteral("更新包里没有 app")};
        // Nothing is replaced unless the new bundle is intact and signed by the publisher.
        if (const auto rejected = BundleSignature::verify(newApp, RuntimeConfig::updatePublicKey().toLatin1()))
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
    }

    if (!failure.isEmpty()) {
        set(&S::updateProgress, QString());
        set(&S::errorText, QStringLiteral("更新失败：") + failure + QStringLiteral("\n可以到官网手动下载新版覆盖。"));
        set(&S::updating, false);
        co_return;
    }
    log(LogKind::ok, QStringLiteral("新版本已下载，正在替换并重启…"));
    co_await QCoro::sleepFor(400ms);
    host.quit();
    set(&S::updating, false);
}
