#include "SwapScript.h"

#include <QStringList>

namespace SwapScript {

QString shellQuote(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString build(qint64 pid, const QString &bundlePath, const QString &newAppPath, const QString &workFolder)
{
    const QString bundle = shellQuote(bundlePath);
    const QString pidText = QString::number(pid);
    const QStringList lines{
        QStringLiteral("#!/bin/bash"),
        QStringLiteral("sleep 1"),
        QStringLiteral("while kill -0 ") + pidText + QStringLiteral(" 2>/dev/null; do sleep 0.4; done"),
        QStringLiteral("rm -rf -- ") + bundle,
        QStringLiteral("cp -R -- ") + shellQuote(newAppPath) + QLatin1Char(' ') + bundle,
        QStringLiteral("setsid ") + shellQuote(bundlePath + QStringLiteral("/bin/quorrel"))
            + QStringLiteral(" </dev/null >/dev/null 2>&1 &"),
        QStringLiteral("sleep 2"),
        QStringLiteral("rm -rf -- ") + shellQuote(workFolder),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}
