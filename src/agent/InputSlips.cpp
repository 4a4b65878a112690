#include "InputSlips.h"

#include "core/Pinyin.h"

namespace InputSlips {

namespace {

bool typedAlike(QStringView stretch, QStringView word)
{
    for (qsizetype k = 0; k < word.size(); ++k)
        if (!Pinyin::soundsAlike(stretch[k], word[k]))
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
        for (const QString &word : vocabulary) {
            if (word.size() < 2 || i + word.size() > text.size())
                continue;
            const QStringView stretch = QStringView(text).mid(i, word.size());
            const bool same = stretch == word;
            if ((!best || word.size() > best->size() || (word.size() == best->size() && same && !exact))
                && (same || typedAlike(stretch, word))) {
                best = &word;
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
