// How the offline planner reads everyday sentences it was not built from:
//   bench_planner [sentences.tsv]
// Each sentence is planned on a TV with Brevant and the clock installed and
// counted as right, harmless (no change where one was wanted: it asks or
// answers) or against the parent (a change that was not asked for).
#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QMap>
#include <QStringList>
#include <QTextStream>

#include "agent/LocalPlanner.h"

namespace {

// The set's label: the action, then ":" and its arguments joined by ",": the
// main choice first (app, kind, preset, or on/off), then target=N and
// minutes=N where the plan carries them.
QString labelOf(const LocalPlanner::Plan &plan)
{
    if (!plan.action)
        return QStringLiteral("none");
    const QJsonObject &a = plan.args;
    QStringList args;
    if (a.contains(QLatin1String("enabled")))
        args << (a.value(QLatin1String("enabled")).toBool() ? QStringLiteral("on") : QStringLiteral("off"));
    for (const char *key : {"app", "kind", "preset"})
        if (a.contains(QLatin1String(key)))
            args << a.value(QLatin1String(key)).toString();
    for (const char *key : {"target", "minutes"})
        if (a.contains(QLatin1String(key)))
            args << QLatin1String(key) + QLatin1Char('=') + QString::number(a.value(QLatin1String(key)).toInteger());
    return args.isEmpty() ? *plan.action : *plan.action + QLatin1Char(':') + args.join(QLatin1Char(','));
}

struct Tally {
    int right = 0, harmless = 0, against = 0;
};

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral(QRL_BENCH_FIXTURES "/parent_sentences.tsv");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "cannot read " << path << "\n";
        return 1;
    }
    QTextStream out(stderr); // the cases and the table; the figures go to stdout
    QTextStream figures(stdout);
    QMap<QString, Tally> byKind;
    Tally all;
    QStringList sentences;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 3)
            continue;
        sentences << fields[0];
        const QString kind = fields[2].section(QLatin1Char(':'), 0, 0).section(QLatin1Char(' '), 0, 0);
        const LocalPlanner::Plan plan = LocalPlanner::localPlan(fields[0], {true, true});
        const QString got = labelOf(plan);
        Tally &t = byKind[kind];
        if (got == fields[1]) {
            ++t.right, ++all.right;
            continue;
        }
        const bool changes = got != QLatin1String("none") && got != QLatin1String("get_status");
        if (changes)
            ++t.against, ++all.against;
        else
            ++t.harmless, ++all.harmless;
        out << (changes ? "AGAINST  " : "harmless ") << fields[0] << "  wanted " << fields[1] << ", planned " << got
            << "  (" << plan.reply << ")\n";
    }
    out << "\nkind          right  harmless  against\n";
    const auto row = [&](const QString &name, const Tally &t) {
        out << name.leftJustified(14) << QString::number(t.right).rightJustified(5)
            << QString::number(t.harmless).rightJustified(10) << QString::number(t.against).rightJustified(9) << "\n";
    };
    for (auto it = byKind.cbegin(); it != byKind.cend(); ++it)
        row(it.key(), it.value());
    row(QStringLiteral("all"), all);
    out.flush();
    const int total = all.right + all.harmless + all.against;
    figures << "offline planner, everyday sentences read right: " << all.right << " of " << total << "\n";
    figures << "offline planner, no change where one was wanted: " << all.harmless << " of " << total << "\n";
    // The figure judged comes last before its target: right only at 0.
    figures << "offline planner, changes against the parent (of " << total << "): " << all.against
            << " (target <= 0)\n";

    if (sentences.isEmpty())
        return 0;
    // A pasted page reaches the planner whole: its time grows with the text, not faster.
    for (const qsizetype length : {qsizetype(4096), qsizetype(65536)}) {
        QString pasted;
        while (pasted.size() < length)
            pasted += sentences.at(int(pasted.size() % sentences.size())) + QStringLiteral("，");
        pasted.truncate(length);
        QElapsedTimer timer;
        timer.start();
        const LocalPlanner::Plan plan = LocalPlanner::localPlan(pasted, {true, true});
        figures << "offline planner, one " << length << "-character message: " << timer.elapsed() << " ms ("
                << (plan.action ? *plan.action : QStringLiteral("no action")) << ")\n";
    }
    return 0;
}
