#include "InputSlips.h"

#include "core/Pinyin.h"

namespace InputSlips {

namespace {

using Readings = QList<QByteArrayView>;

// The readings of every character, looked up once.
QList<Readings> readingsOf(QStringView text)
{
    QList<Readings> all;
    all.reserve(text.size());
    for (const QChar c : text)
        all.append(Pinyin::readings(c));
    return all;
}

bool shareOne(const Readings &a, const Readings &b)
{
    for (const QByteArrayView r : a)
        if (b.contains(r))
            return true;
    return false;
}

struct Word {
    QString text;
    QList<Readings> readings;
};

bool typedAlike(QStringView text, const QList<Readings> &textReadings, qsizetype at, const Word &word)
{
    for (qsizetype k = 0; k < word.text.size(); ++k)
        if (text[at + k] != word.text[k] && !shareOne(textReadings[at + k], word.readings[k]))
            return false;
    return true;
}

bool isLatin(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// The word `letters` spells on a pinyin keyboard, if any.
const QString *spelledWord(QStringView letters, const QStringList &vocabulary)
{
    const QByteArray typed = letters.toLatin1().toLower();
    for (const QString &word : vocabulary)
        if (Pinyin::spellings(word).contains(typed))
            return &word;
    return nullptr;
}

}

QString mended(const QString &text, const QStringList &vocabulary)
{
    QList<Word> words;
    for (const QString &word : vocabulary)
        if (word.size() >= 2)
            words.append(Word{word, readingsOf(word)});
    const QList<Readings> textReadings = readingsOf(text);
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        if (isLatin(text[i])) {
            qsizetype end = i;
            while (end < text.size() && isLatin(text[end]))
                ++end;
            const QStringView letters = QStringView(text).mid(i, end - i);
            const QString *word = spelledWord(letters, vocabulary);
            out += word ? *word : letters.toString();
            i = end;
            continue;
        }
        // A word written right stays, unless a longer one is typed alike there.
        const QString *best = nullptr;
        bool exact = false;
        for (const Word &word : words) {
            const qsizetype length = word.text.size();
            if (i + length > text.size())
                continue;
            const bool same = QStringView(text).mid(i, length) == word.text;
            if ((!best || length > best->size() || (length == best->size() && same && !exact))
                && (same || typedAlike(text, textReadings, i, word))) {
                best = &word.text;
                exact = same;
            }
        }
        if (best) {
            out += *best;
            i += best->size();
        } else {
            out += text[i];
            ++i;
        }
    }
    return out;
}

}
