#include "RunningBundle.h"

#include <QDir>
#include <QFileInfo>

QString runningBundleOf(const QString &binaryDir)
{
    const QFileInfo bundle(QDir::cleanPath(binaryDir + QStringLiteral("/..")));
    if (bundle.suffix() != QLatin1String("app") || !QFileInfo(bundle.filePath() + QStringLiteral("/resources")).isDir())
        return {};
    if (!bundle.isWritable() || !QFileInfo(bundle.absolutePath()).isWritable())
        return {};
    return bundle.absoluteFilePath();
}

bool installedByPackageManager(const QString &resourcesDir)
{
    return !resourcesDir.isEmpty() && QFileInfo(QDir(resourcesDir).filePath(QStringLiteral("installed-by-package"))).isFile();
}

const QString packageManagerUpdateHint =
    QStringLiteral("用 apt 装的 Quorrel 由软件包管理器更新：在终端运行 sudo apt update && sudo apt upgrade，或打开「软件更新」。");

const QString packageManagerCommandHint =
    QStringLiteral("用 apt 装的 Quorrel 由软件包管理器更新：在终端运行 sudo apt update && sudo apt upgrade。");
