#include "TextUtil.h"

#include <QChar>
#include <QTextBoundaryFinder>
#include <QList>

namespace TextUtil {

bool isBlank(char32_t c)
{
    return c == U'\t' || QChar::category(c) == QChar::Separator_Space;
}

bool isBlankOrLineBreak(char32_t c)
{
    return isBlank(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

namespace {

template <typename Pred>
QString trimmedBy(const QString &s, Pred pred)
{
    // Every character in both sets lies in the Basic Multilingual Plane, so a
    // code-unit walk is exact; surrogates never match.
    qsizetype begin = 0, end = s.size();
    while (begin < end && pred(s.at(begin).unicode()))
        ++begin;
    while (end > begin && pred(s.at(end - 1).unicode()))
        --end;
    return s.mid(begin, end - begin);
}

QList<qsizetype> graphemeBoundaries(const QString &s)
{
    QList<qsizetype> bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    bounds.append(0);
    while (finder.toNextBoundary() > 0)
        bounds.append(finder.position());
    if (bounds.last() != s.size())
        bounds.append(s.size());
    return bounds;
}

}

QString trimBlanks(const QString &s) { return trimmedBy(s, [](char16_t c) { return isBlank(c); }); }

QString trimBlanksAndLineBreaks(const QString &s)
{
    return trimmedBy(s, [](char16_t c) { return isBlankOrLineBreak(c); });
}

std::optional<qint64> decimalInt64(const QString &s)
{
    qsizetype i = 0;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
        ++i;
    if (i == s.size())
        return std::nullopt;
    for (qsizetype j = i; j < s.size(); ++j)
        if (s.at(j) < QLatin1Char('0') || s.at(j) > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 value = s.toLongLong(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

qsizetype graphemeCount(const QString &s)
{
    if (s.isEmpty())
        return 0;
    return graphemeBoundaries(s).size() - 1;
}

QString firstGraphemes(const QString &s, qsizetype n)
{
    const auto bounds = graphemeBoundaries(s);
    if (n >= bounds.size() - 1)
        return s;
    return s.left(bounds.at(n));
}

QString lastGraphemes(const QString &s, qsizetype n)
{
    const auto bounds = graphemeBoundaries(s);
    const qsizetype count = bounds.size() - 1;
    if (n >= count)
        return s;
    return s.mid(bounds.at(count - n));
}

QString shellQuote(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString headAndTail(const QString &text, qsizetype most)
{
    if (text.size() <= most)
        return text;
    return text.left(most / 2) + QLatin1Char('\n') + text.right(most / 2);
}

bool containsAny(const QString &text, std::initializer_list<const char *> words, Qt::CaseSensitivity cs)
{
    for (const char *word : words)
        if (text.contains(QString::fromUtf8(word), cs))
            return true;
    return false;
}

QString cleanLine(const QString &line)
{
    QString shown;
    shown.reserve(line.size());
    bool blank = false;
    for (const QChar c : line) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Format)
            continue;
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph || isBlank(c.unicode())) {
            blank = true;
            continue;
        }
        if (blank && !shown.isEmpty())
            shown += QLatin1Char(' ');
        blank = false;
        shown += c;
    }
    return shown;
}

namespace {
// How much of a text shownLine reads.
constexpr qsizetype kMostRead = 64 * 1024;
}

QString shownLine(const QString &text, qsizetype most)
{
    QString line;
    for (const QString &raw : headAndTail(text, kMostRead).split(QLatin1Char('\n'))) {
        line = cleanLine(raw);
        if (!line.isEmpty())
            break;
    }
    if (graphemeCount(line) > most)
        return firstGraphemes(line, most) + QStringLiteral("…");
    return line;
}

}
