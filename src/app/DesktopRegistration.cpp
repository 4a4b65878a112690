#include "DesktopRegistration.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include "core/SystemTools.h"
#include "tvlink/CommandRunner.h"

// Outside every namespace, as Qt's resource set-up must be.
static void loadIcon()
{
    Q_INIT_RESOURCE(appicon);
}

namespace DesktopRegistration {

namespace {

const QString kHandlerLine = QStringLiteral("x-scheme-handler/quorrel=quorrel.desktop");

QString homeOr(const char *variable, const QString &fallback)
{
    const QString value = qEnvironmentVariable(variable);
    return !value.isEmpty() && QDir::isAbsolutePath(value) ? value : QDir::homePath() + fallback;
}

QString dataHome() { return homeOr("XDG_DATA_HOME", QStringLiteral("/.local/share")); }
QString configHome() { return homeOr("XDG_CONFIG_HOME", QStringLiteral("/.config")); }

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(1024 * 1024) : QByteArray();
}

// Writes `content` unless the file already holds exactly that; true when written.
bool writeIfDifferent(const QString &path, const QByteArray &content)
{
    if (QFile::exists(path) && contentOf(path) == content)
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
}

}

bool enabled() { return qEnvironmentVariableIsEmpty("QRL_NO_DESKTOP_REGISTRATION"); }

QString desktopEntry(const QString &binary)
{
    QString exec = binary;
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    if (std::any_of(binary.cbegin(), binary.cend(), [](QChar c) { return reserved.contains(c); })) {
        exec.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('"'), QStringLiteral("\\\""))
            .replace(QLatin1Char('`'), QStringLiteral("\\`"))
            .replace(QLatin1Char('$'), QStringLiteral("\\$"));
        exec = QLatin1Char('"') + exec + QLatin1Char('"');
    }
    exec.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Quorrel\n"
                          "Comment=家里安卓电视的好帮手\n"
                          "Exec=%1 %u\n"
                          "Icon=quorrel\n"
                          "Terminal=false\n"
                          "Categories=Utility;\n"
                          "MimeType=x-scheme-handler/quorrel;\n")
        .arg(exec);
}

QString withDefaultHandler(const QString &mimeappsList)
{
    QStringList lines = mimeappsList.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    qsizetype section = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() == QLatin1String("[Default Applications]"))
            section = i;
        else if (section >= 0 && lines[i].startsWith(QLatin1Char('[')))
            break;
        else if (section >= 0 && lines[i].startsWith(QLatin1String("x-scheme-handler/quorrel="))) {
            if (lines[i] == kHandlerLine)
                return mimeappsList;
            lines[i] = kHandlerLine;
            return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
        }
    }
    if (section < 0) {
        lines << QStringLiteral("[Default Applications]") << kHandlerLine;
    } else {
        lines.insert(section + 1, kHandlerLine);
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString withoutDefaultHandler(const QString &mimeappsList)
{
    QStringList kept;
    for (const QString &line : mimeappsList.split(QLatin1Char('\n')))
        if (!line.startsWith(QLatin1String("x-scheme-handler/quorrel=")))
            kept << line;
    return kept.join(QLatin1Char('\n'));
}

QCoro::Task<bool> ensure(QString binary)
{
    if (!enabled() || binary.isEmpty())
        co_return false;
    const QString applications = dataHome() + QStringLiteral("/applications");
    bool wrote = writeIfDifferent(applications + QLatin1Char('/') + QLatin1String(desktopFileName),
                                  desktopEntry(binary).toUtf8());
    loadIcon();
    const QString icons = dataHome() + QStringLiteral("/icons/hicolor/");
    wrote |= writeIfDifferent(icons + QStringLiteral("scalable/apps/quorrel.svg"), contentOf(QStringLiteral(":/appicon/quorrel.svg")));
    for (const int n : iconSizes) {
        const QString size = QStringLiteral("%1x%1").arg(n);
        wrote |= writeIfDifferent(icons + size + QStringLiteral("/apps/quorrel.png"),
                                  contentOf(QStringLiteral(":/appicon/") + size + QStringLiteral("/quorrel.png")));
    }

    // The default handler: through xdg-mime where the desktop has it, else
    // straight into the user's mimeapps.list.
    const QString xdgMime = SystemTools::find(QStringLiteral("xdg-mime")).value_or(QString());
    if (!xdgMime.isEmpty()) {
        const QStringList query{QStringLiteral("query"), QStringLiteral("default"), QLatin1String(schemeType)};
        const CmdResult current = co_await CommandRunner::exec(xdgMime, query, 10);
        if (current.out.trimmed() != QLatin1String(desktopFileName)) {
            const QStringList set{QStringLiteral("default"), QLatin1String(desktopFileName), QLatin1String(schemeType)};
            co_await CommandRunner::exec(xdgMime, set, 10);
            wrote = true;
        }
    } else {
        const QString list = configHome() + QStringLiteral("/mimeapps.list");
        const QString before = QString::fromUtf8(contentOf(list));
        wrote |= writeIfDifferent(list, withDefaultHandler(before).toUtf8());
    }
    if (wrote) {
        const QString database = SystemTools::find(QStringLiteral("update-desktop-database")).value_or(QString());
        if (!database.isEmpty()) {
            const QStringList args{applications};
            co_await CommandRunner::exec(database, args, 20);
        }
    }
    co_return wrote;
}

}
