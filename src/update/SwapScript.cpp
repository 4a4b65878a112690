#include "SwapScript.h"

#include <QStringList>

#include "core/SystemTools.h"
#include "core/TextUtil.h"

using TextUtil::shellQuote;

namespace SwapScript {

QString build(qint64 pid, const QString &bundlePath, const QString &newAppPath, const QString &workFolder,
              const QString &toolsPath)
{
    // The new copy is made beside the installed bundle, so that putting it in
    // place is a rename; the installed one is set aside, never deleted, until
    // the new one has started. Any failing step puts the old one back and
    // starts it with --update-failed, which tells the parent.
    const QStringList lines{
        QStringLiteral("#!/bin/bash"),
        // The system's own cp, mv, rm …: never a tool in the folder the app was started from.
        QStringLiteral("PATH=") + shellQuote(toolsPath),
        QStringLiteral("export PATH"),
        QStringLiteral("app=") + shellQuote(bundlePath),
        QStringLiteral("new=") + shellQuote(newAppPath),
        QStringLiteral("work=") + shellQuote(workFolder),
        QStringLiteral("staged=\"$app.incoming\""),
        QStringLiteral("aside=\"$app.previous\""),
        QStringLiteral("restore() {"),
        QStringLiteral("  setsid \"$app/bin/quorrel\" --update-failed </dev/null >/dev/null 2>&1 &"),
        QStringLiteral("  exit 1"),
        QStringLiteral("}"),
        QStringLiteral("sleep 1"),
        QStringLiteral("while kill -0 ") + QString::number(pid) + QStringLiteral(" 2>/dev/null; do sleep 0.4; done"),
        QStringLiteral("rm -rf -- \"$staged\""),
        QStringLiteral("cp -R -- \"$new\" \"$staged\" || { rm -rf -- \"$staged\"; restore; }"),
        // Complete to the last byte, or not used at all.
        QStringLiteral("diff -r -q --no-dereference -- \"$new\" \"$staged\" >/dev/null 2>&1 || { rm -rf -- \"$staged\"; restore; }"),
        QStringLiteral("rm -rf -- \"$aside\""),
        QStringLiteral("mv -- \"$app\" \"$aside\" || { rm -rf -- \"$staged\"; restore; }"),
        QStringLiteral("mv -- \"$staged\" \"$app\" || { mv -- \"$aside\" \"$app\"; rm -rf -- \"$staged\"; restore; }"),
        QStringLiteral("setsid \"$app/bin/quorrel\" </dev/null >/dev/null 2>&1 &"),
        QStringLiteral("started=$!"),
        QStringLiteral("sleep 2"),
        // A new version that failed at once gives way to the old one.
        QStringLiteral("if ! kill -0 \"$started\" 2>/dev/null && ! wait \"$started\"; then"),
        QStringLiteral("  rm -rf -- \"$app\"; mv -- \"$aside\" \"$app\"; restore"),
        QStringLiteral("fi"),
        QStringLiteral("rm -rf -- \"$aside\""),
        QStringLiteral("rm -rf -- \"$work\""),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}
