#pragma once
#include <QString>

#include "core/TextUtil.h"

// Outcome of one child process. A child never raises an error: every outcome
// comes back as one of these.
struct CmdResult {
    QString out;
    QString err;
    qint32 code = -1; // exit status, or the signal number; -1 when no child ran
    bool timedOut = false; // the time limit ran out and the child was ended
    bool stopped = false; // the parent cancelled it and the child was ended
    bool noAnswer = false; // the TV did not answer at all (asleep): the command was ended
    int limitSeconds = 0; // the time limit, when it ran out

    bool ok() const { return code == 0; }
    QString text() const { return TextUtil::trimBlanksAndLineBreaks(out + err); }
};
