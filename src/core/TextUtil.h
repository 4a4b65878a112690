#pragma once
#include <QString>
#include <initializer_list>
#include <optional>

// Text helpers shared by every part of the app. Lengths and cuts count
// user-perceived characters (grapheme clusters), so one Chinese character or
// one emoji with its modifiers counts as one.
namespace TextUtil {

// Tab and the Unicode space separators (category Zs, which includes U+3000).
bool isBlank(char32_t c);
// Blanks plus U+000A..U+000D, U+0085, U+2028 and U+2029.
bool isBlankOrLineBreak(char32_t c);

QString trimBlanks(const QString &s);
QString trimBlanksAndLineBreaks(const QString &s);

// An optional "+" or "-" then ASCII digits only, fitting in 64 bits.
std::optional<qint64> decimalInt64(const QString &s);

// The text as one word for a POSIX shell (single quotes, a quote inside
// written as '\'').
QString shellQuote(const QString &text);

qsizetype graphemeCount(const QString &s);
QString firstGraphemes(const QString &s, qsizetype n);
QString lastGraphemes(const QString &s, qsizetype n);

// A long text cut to its first and last most / 2 characters, joined by a line
// break: where tools and services put their verdicts.
QString headAndTail(const QString &text, qsizetype most);
// Whether `text` contains one of `words` (UTF-8).
bool containsAny(const QString &text, std::initializer_list<const char *> words,
                 Qt::CaseSensitivity cs = Qt::CaseSensitive);

// Text from outside as it may be shown inside a sentence. One line: control
// characters and blanks as one space, direction marks and zero-width
// characters dropped, no blank at either end.
QString cleanLine(const QString &line);
// The first line of `text` that says something, cleaned, at most `most`
// characters (then "…"); of a long text only its head and tail are read.
QString shownLine(const QString &text, qsizetype most = 80);

}
