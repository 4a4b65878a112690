#pragma once
#include <QStringList>

#include "TvShell.h"

// What the shell's commands share: one command's arguments, its input and
// its answer. Each group of commands lives in a file of its own.
namespace TvSim {

struct Run {
    TvState &tv;
    QStringList args;
    QByteArray in;
    ShellOutput result;

    void out(const QString &text) { result.out += text.toUtf8(); }
    void err(const QString &text) { result.err += text.toUtf8(); }
    QString arg(qsizetype i) const { return i < args.size() ? args.at(i) : QString(); }
    // The value after an option such as "-n".
    QString option(const QString &name) const
    {
        const qsizetype at = args.indexOf(name);
        return at >= 0 ? arg(at + 1) : QString();
    }
    void fail(const QString &message, int code)
    {
        err(message);
        result.exitCode = code;
    }
};

// A component as Android prints it in an intent: "pkg/.Cls" when the class
// lies in the package, else "pkg/full.Cls".
QString shortComponent(const QString &qualified);

// am (AmCommand.cpp).
void amCommand(Run &r);
// cmd package / pm from the word at `first` on, and cmd role (HomeCommands.cpp).
void packageCommand(Run &r, qsizetype first);
void roleCommand(Run &r);

}
