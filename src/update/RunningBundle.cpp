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
