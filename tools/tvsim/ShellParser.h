#pragma once
#include <QList>
#include <QString>

// The shell syntax the simulated TV understands, as Android's shell reads it:
// words with quoting and unquoted '*', redirections, pipes, ';' and '&&'.
namespace TvSim {

struct Word {
    QString text;
    bool glob = false; // holds an unquoted '*'
};

struct Redirect {
    int fd = 1;        // 0, 1 or 2
    QString target;    // a path, or "&1"/"&2"
};

struct Command {
    QList<Word> words;
    QList<Redirect> redirects;
};

// Commands joined by '|'; `andThen` says the next pipeline runs only on success.
struct Pipeline {
    QList<Command> commands;
    bool andThen = false;
};

// Splits a command line into pipelines. Variables expand as adb's shell
// user has them on Android TV (most to nothing).
QList<Pipeline> parse(const QString &line);

}
