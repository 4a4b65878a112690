#pragma once
#include <QStringList>

#include "models/HelperModel.h"

namespace TestSupport {

// The log as "kind:text" lines, for whole-log comparisons: every line, or
// only those the window shows without 详情 (no command lines, nothing adb or
// the TV printed).
inline QStringList logLines(const HelperModel &model, bool withDetails = true)
{
    static const char *kinds[] = {"info", "ok", "warn", "error", "cmd"};
    QStringList lines;
    for (const LogLine &line : model.state().logs)
        if (withDetails || !line.detail)
            lines << QString::fromLatin1(kinds[int(line.kind)]) + QLatin1Char(':') + line.text;
    return lines;
}
inline QStringList shownLines(const HelperModel &model) { return logLines(model, false); }

}
