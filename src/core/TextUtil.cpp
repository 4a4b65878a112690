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

}
