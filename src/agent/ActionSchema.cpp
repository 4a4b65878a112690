#include "ActionSchema.h"

#include <QJsonValue>

namespace ActionSchema {

namespace {

using Kind = Arg::Kind;

const Action *find(const QString &name) { return TvCatalog::agentAction(name); }

}

const QList<Action> &actions() { return TvCatalog::agentActions(); }

QString choosingValue(const Action &action, const QJsonObject &args)
{
    if (action.choosing.isEmpty())
        return QString();
    const QJsonValue value = args.value(action.choosing);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

bool needsBrevant(const QString &name, const QJsonObject &args)
{
    const Action *action = find(name);
    if (!action)
        return false;
    const TvCatalog::AgentVariant *variant = TvCatalog::variantOf(*action, choosingValue(*action, args));
    return variant && TvCatalog::needsBrevant(*variant);
}

std::optional<QString> problem(const QString &name, const QJsonObject &args, bool brevantMissing)
{
    const Action *action = find(name);
    if (!action)
        return QStringLiteral("AI 想做的「") + name.left(40) + QStringLiteral("」不是我能做的事，电视上什么都没动。");
    for (auto it = args.begin(); it != args.end(); ++it) {
        const Arg *arg = nullptr;
        for (const Arg &a : action->args)
            if (a.name == it.key())
                arg = &a;
        const QString where = QStringLiteral("AI 给「") + action->does + QStringLiteral("」的参数「") + it.key().left(20);
        if (!arg)
            return where + QStringLiteral("」我不认识，电视上什么都没动。");
        const QJsonValue v = it.value();
        bool fits = false;
        switch (arg->kind) {
        case Kind::boolean: fits = v.isBool(); break;
        case Kind::choice: fits = v.isString() && arg->choices.contains(v.toString()); break;
        case Kind::integer:
            fits = v.isDouble() && double(v.toInteger()) == v.toDouble() && v.toInteger() >= arg->least
                && v.toInteger() <= arg->most;
            break;
        }
        if (!fits)
            return where + QStringLiteral("」不对，电视上什么都没动。");
    }
    if (brevantMissing && needsBrevant(name, args))
        return QStringLiteral("这件事要电视上先装好 Brevant：说「装 Brevant」就行。电视上什么都没动。");
    return std::nullopt;
}

QString described()
{
    QStringList lines;
    for (const Action &action : actions()) {
        QStringList args;
        for (const Arg &arg : action.args) {
            QString allowed;
            switch (arg.kind) {
            case Kind::boolean: allowed = QStringLiteral("true|false"); break;
            case Kind::choice: allowed = arg.choices.join(QLatin1Char('|')); break;
            case Kind::integer: allowed = QString::number(arg.least) + QStringLiteral("-") + QString::number(arg.most); break;
            }
            args.append(arg.name + QStringLiteral(": ") + allowed + QStringLiteral("（") + arg.meaning + QStringLiteral("）"));
        }
        QStringList asking;
        for (const TvCatalog::AgentVariant &variant : action.variants)
            if (TvCatalog::asksTheParent(variant))
                asking.append(variant.when);
        const QString asks = asking.isEmpty() ? QString()
            : asking.size() == action.variants.size()
            ? QStringLiteral("（会先问家长）")
            : QStringLiteral("（") + action.choosing + QStringLiteral("=") + asking.join(QLatin1Char('|')) + QStringLiteral(" 时会先问家长）");
        lines.append(QStringLiteral("- ") + action.name + (args.isEmpty() ? QString() : QStringLiteral(" {") + args.join(QStringLiteral(", ")) + QStringLiteral("}"))
                     + QStringLiteral("：") + action.does + asks
                     + (needsBrevant(action.name, {}) ? QStringLiteral("；要电视上已经装了 Brevant") : QString()));
    }
    return lines.join(QLatin1Char('\n'));
}

}
