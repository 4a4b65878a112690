#pragma once
#include <QStringList>

#include "models/HelperModel.h"

namespace TestSupport {

// The log as "kind:text" lines, for whole-log comparisons.
inline QStringList logLines(const HelperModel &model)
{
    static const char *kinds[] = {"info", "ok", "warn", "error", "cmd"};
    QStringList lines;
    for (const LogLine &line : model.state().logs)
        lines << QString::fromLatin1(kinds[int(line.kind)]) + QLatin1Char(':') + line.text;
    return lines;
}

}
