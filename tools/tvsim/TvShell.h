#pragma once
#include <QByteArray>
#include <QString>

#include "TvState.h"

namespace TvSim {

struct ShellOutput {
    QByteArray out;
    QByteArray err;
    int exitCode = 0;
};

// A small Android-like shell over the TV's state: quoting, `;`, `&&`, pipes
// into grep, /dev/null redirections, `*` patterns, and the commands the app
// sends. Unknown commands answer as Android's shell does.
ShellOutput runShell(TvState &tv, const QString &commandLine);

}
