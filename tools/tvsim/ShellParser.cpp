#include "ShellParser.h"

namespace TvSim {

namespace {

// The variables adb's shell user has on Android TV.
QString shellVariable(const QString &name)
{
    if (name == QLatin1String("HOME"))
        return QStringLiteral("/");
    if (name == QLatin1String("EXTERNAL_STORAGE"))
        return QStringLiteral("/sdcard");
    return QString();
}

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

}

QList<Pipeline> parse(const QString &line)
{
    QList<Pipeline> pipelines{Pipeline{{Command{}}, false}};
    Word word;
    bool inWord = false;
    int pendingRedirectFd = -1;

    auto command = [&]() -> Command & { return pipelines.last().commands.last(); };
    auto endWord = [&] {
        if (!inWord)
            return;
        if (pendingRedirectFd >= 0) {
            command().redirects.append(Redirect{pendingRedirectFd, word.text});
            pendingRedirectFd = -1;
        } else {
            command().words.append(word);
        }
        word = Word{};
        inWord = false;
    };
    auto skipVariable = [&](qsizetype &i) {
        // At '$': a following name expands to its value in the TV's shell
        // (unset names to nothing); a lone '$' stays literal.
        if (i + 1 < line.size() && isNameChar(line.at(i + 1))) {
            const qsizetype begin = ++i;
            while (i + 1 < line.size() && isNameChar(line.at(i + 1)))
                ++i;
            word.text += shellVariable(line.mid(begin, i - begin + 1));
            return true;
        }
        return false;
    };

    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            endWord();
        } else if (c == QLatin1Char('\'')) {
            inWord = true;
            const qsizetype end = line.indexOf(QLatin1Char('\''), i + 1);
            word.text += line.mid(i + 1, (end < 0 ? line.size() : end) - i - 1);
            i = end < 0 ? line.size() : end;
        } else if (c == QLatin1Char('"')) {
            inWord = true;
            for (++i; i < line.size() && line.at(i) != QLatin1Char('"'); ++i) {
                const QChar d = line.at(i);
                if (d == QLatin1Char('\\') && i + 1 < line.size() && QStringLiteral("\"\\$`").contains(line.at(i + 1)))
                    word.text += line.at(++i);
                else if (d == QLatin1Char('$') && skipVariable(i))
                    continue;
                else
                    word.text += d;
            }
        } else if (c == QLatin1Char('\\')) {
            inWord = true;
            if (i + 1 < line.size())
                word.text += line.at(++i);
        } else if (c == QLatin1Char('$')) {
            inWord = true;
            if (!skipVariable(i))
                word.text += c;
        } else if (c == QLatin1Char(';')) {
            endWord();
            pipelines.append(Pipeline{{Command{}}, false});
        } else if (c == QLatin1Char('&') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('&')) {
            endWord();
            ++i;
            pipelines.last().andThen = true;
            pipelines.append(Pipeline{{Command{}}, false});
        } else if (c == QLatin1Char('|')) {
            endWord();
            pipelines.last().commands.append(Command{});
        } else if (c == QLatin1Char('>') || c == QLatin1Char('<')) {
            int fd = c == QLatin1Char('<') ? 0 : 1;
            if (inWord && !word.glob && (word.text == QLatin1String("1") || word.text == QLatin1String("2"))) {
                fd = word.text.toInt();
                word = Word{};
                inWord = false;
            } else {
                endWord();
            }
            if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('>'))
                ++i; // ">>" appends; the same to this shell
            if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('&')) {
                command().redirects.append(Redirect{fd, line.mid(i + 1, 2)});
                i += 2;
            } else {
                pendingRedirectFd = fd;
            }
        } else {
            inWord = true;
            if (c == QLatin1Char('*'))
                word.glob = true;
            word.text += c;
        }
    }
    endWord();
    return pipelines;
}

}
