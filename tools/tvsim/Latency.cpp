#include "Latency.h"

#include <QRegularExpression>
#include <algorithm>

#include "ShellParser.h"

namespace TvSim {

Latency Latency::real()
{
    Latency l;
    l.roundTrip = 10;
    l.getprop = 15;
    l.ls = 15;
    l.settingsGet = 40;
    l.resolveActivity = 150;
    l.dumpsysPackage = 250;
    return l;
}

bool Latency::apply(const QString &setting)
{
    Latency next = *this;
    const QStringList words = setting.split(QRegularExpression(QStringLiteral("[ ,]+")), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return false;
    for (const QString &word : words) {
        if (word == QLatin1String("real")) {
            next = real();
            continue;
        }
        if (word == QLatin1String("off")) {
            next = Latency{};
            continue;
        }
        const QString kind = word.section(QLatin1Char('='), 0, 0);
        bool ok = false;
        const int ms = word.section(QLatin1Char('='), 1).toInt(&ok);
        int *field = kind == QLatin1String("roundtrip")  ? &next.roundTrip
                   : kind == QLatin1String("getprop")    ? &next.getprop
                   : kind == QLatin1String("ls")         ? &next.ls
                   : kind == QLatin1String("settings")   ? &next.settingsGet
                   : kind == QLatin1String("resolve")    ? &next.resolveActivity
                   : kind == QLatin1String("dumpsys")    ? &next.dumpsysPackage
                                                         : nullptr;
        if (!field || !ok || ms < 0 || !word.contains(QLatin1Char('=')))
            return false;
        *field = ms;
    }
    *this = next;
    return true;
}

int Latency::forLine(const QString &line) const
{
    int total = roundTrip;
    for (const Pipeline &pipeline : parse(line)) {
        for (const Command &command : pipeline.commands) {
            auto word = [&](qsizetype i) { return i < command.words.size() ? command.words.at(i).text : QString(); };
            const QString name = word(0);
            int cost = 0;
            if (name == QLatin1String("getprop"))
                cost = getprop;
            else if (name == QLatin1String("ls"))
                cost = ls;
            else if (name == QLatin1String("settings") && word(1) == QLatin1String("get"))
                cost = settingsGet;
            else if ((name == QLatin1String("cmd") && word(1) == QLatin1String("package")
                      && word(2) == QLatin1String("resolve-activity"))
                     || (name == QLatin1String("pm") && word(1) == QLatin1String("resolve-activity")))
                cost = resolveActivity;
            else if (name == QLatin1String("dumpsys") && word(1) == QLatin1String("package"))
                cost = dumpsysPackage;
            total += std::max(0, cost - roundTrip);
        }
    }
    return total;
}

}
