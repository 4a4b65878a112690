#include "ActionSchema.h"

#include <QJsonValue>

namespace ActionSchema {

namespace {

using Kind = Arg::Kind;

Arg choice(QString name, QStringList choices, QString meaning)
{
    return Arg{std::move(name), Kind::choice, std::move(choices), 0, 0, std::move(meaning)};
}

Arg integer(QString name, qint64 least, qint64 most, QString meaning)
{
    return Arg{std::move(name), Kind::integer, {}, least, most, std::move(meaning)};
}

const Action *find(const QString &name)
{
    for (const Action &action : actions())
        if (action.name == name)
            return &action;
    return nullptr;
}

}

const QList<Action> &actions()
{
    static const QList<Action> all{
        {QStringLiteral("install_app"), QStringLiteral("装应用到电视（study=Brevant 做题锁，clock=翻页时钟，music=电视音乐）"),
         {choice(QStringLiteral("app"), {QStringLiteral("study"), QStringLiteral("clock"), QStringLiteral("music")},
                 QStringLiteral("装哪个"))}},
        {QStringLiteral("uninstall_app"), QStringLiteral("从电视上卸载应用（会先问家长）"),
         {choice(QStringLiteral("app"), {QStringLiteral("study"), QStringLiteral("clock")}, QStringLiteral("卸载哪个"))}},
        {QStringLiteral("open_app"), QStringLiteral("在电视上打开已经装好的应用"),
         {choice(QStringLiteral("app"), {QStringLiteral("study"), QStringLiteral("clock")}, QStringLiteral("打开哪个"))}},
        {QStringLiteral("set_adblock"), QStringLiteral("打开或关闭电视的去广告"),
         {Arg{QStringLiteral("enabled"), Kind::boolean, {}, 0, 0, QStringLiteral("true 打开拦截，false 关闭")}}},
        {QStringLiteral("set_screensaver"), QStringLiteral("设电视的屏保（quiz=做题屏保，clock=翻页时钟，off=关掉屏保）"),
         {choice(QStringLiteral("kind"), {QStringLiteral("quiz"), QStringLiteral("clock"), QStringLiteral("off")},
                 QStringLiteral("哪种屏保"))}},
        {QStringLiteral("set_questions"), QStringLiteral("让 AI 出一套新题目并推到电视（要花 AI 额度）"),
         {choice(QStringLiteral("preset"),
                 {QStringLiteral("math100"), QStringLiteral("multiplication"), QStringLiteral("english"), QStringLiteral("idioms")},
                 QStringLiteral("math100=100 以内加减法，multiplication=乘法口诀，english=英语单词，idioms=成语")),
          integer(QStringLiteral("target"), 1, 50, QStringLiteral("每次做几题")),
          integer(QStringLiteral("minutes"), 1, 240, QStringLiteral("做对后能看几分钟"))}},
        {QStringLiteral("play_music"), QStringLiteral("在电视上放音乐"), {}},
        {QStringLiteral("stop_music"), QStringLiteral("停止电视上的音乐"), {}},
        {QStringLiteral("clear_music"), QStringLiteral("清空电视上的歌（会先问家长）"), {}},
        {QStringLiteral("hide_clock"), QStringLiteral("关掉屏幕上的翻页时钟"), {}},
        {QStringLiteral("get_status"), QStringLiteral("查看电视现在的状态，什么都不改"), {}},
    };
    return all;
}

bool needsBrevant(const QString &name, const QJsonObject &args)
{
    if (name == QLatin1String("set_questions") || name == QLatin1String("play_music"))
        return true;
    if (name == QLatin1String("set_screensaver"))
        return args.value(QLatin1String("kind")).toString(QStringLiteral("quiz")) == QLatin1String("quiz");
    if (name == QLatin1String("open_app"))
        return args.value(QLatin1String("app")).toString(QStringLiteral("study")) == QLatin1String("study");
    return false;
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
        lines.append(QStringLiteral("- ") + action.name + (args.isEmpty() ? QString() : QStringLiteral(" {") + args.join(QStringLiteral(", ")) + QStringLiteral("}"))
                     + QStringLiteral("：") + action.does
                     + (needsBrevant(action.name, {}) ? QStringLiteral("；要电视上已经装了 Brevant") : QString()));
    }
    return lines.join(QLatin1Char('\n'));
}

}
