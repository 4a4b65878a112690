#pragma once
#include <QString>
#include <QStringList>

// A question the parent answers before something that cannot be undone.
// `choices` are button labels, the last one being the way out; the answer is
// the chosen index (the last when the question is dismissed).
struct Question {
    QString title;
    QString text;
    QStringList choices;
    // The answer when no window asks (tests, tools): the index a script
    // running unattended takes.
    int unattended = 0;

    int cancel() const { return int(choices.size()) - 1; }
};
