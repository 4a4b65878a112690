#include "SystemTools.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

namespace SystemTools {

namespace {
const QStringList kFolders{QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin"), QStringLiteral("/bin"),
                           QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")};
}

QString fixedPath() { return QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin"); }

std::optional<QString> find(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return std::nullopt;
    static QHash<QString, std::optional<QString>> found; // looked up once per run
    if (const auto known = found.constFind(name); known != found.constEnd())
        return known.value();
    std::optional<QString> path;
    for (const QString &folder : kFolders) {
        const QFileInfo tool(QDir(folder).filePath(name));
        if (tool.isFile() && tool.isExecutable()) {
            path = tool.absoluteFilePath();
            break;
        }
    }
    found.insert(name, path);
    return path;
}

}
