#pragma once
#include <QString>
#include <QStringList>

// Slips a pinyin keyboard makes: the right keys, the wrong character
// (平保 for 屏保, 写在 for 卸载), or the keys left as letters (pingbao).
namespace InputSlips {

// `text` with every stretch that is typed like one of `vocabulary` (a word
// of two characters or more) but is not it written as that word; a run of
// Latin letters spelling one of the words becomes the word. The longest word
// wins; the text is otherwise unchanged.
QString mended(const QString &text, const QStringList &vocabulary);

}
