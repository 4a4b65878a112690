#include "TvOriginals.h"

#include "HomeScreen.h"

#include "core/AppPreferences.h"
#include "core/TextUtil.h"
#include "tvlink/TvReadings.h"

namespace TvOriginals {

namespace {

QMap<QString, Values> allKept()
{
    return parse(AppPreferences::value(AppPreferences::tvOriginalsKey).value_or(QString()));
}

void storeAll(const QMap<QString, Values> &all)
{
    if (all.isEmpty())
        AppPreferences::remove(AppPreferences::tvOriginalsKey);
    else
        AppPreferences::setValue(AppPreferences::tvOriginalsKey, serialize(all));
}

// Adds values not kept yet; what is kept already stays (it is older).
void keepValues(const QString &serial, const Values &values)
{
    if (values.isEmpty())
        return;
    QMap<QString, Values> all = allKept();
    Values &mine = all[serial];
    bool added = false;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (!mine.contains(it.key())) {
            mine.insert(it.key(), it.value());
            added = true;
        }
    if (added)
        storeAll(all);
}

std::optional<Tv::SettingName> settingOf(const QString &name)
{
    const TvCatalog::KeptSetting *kept = TvCatalog::keptSetting(name);
    return kept ? kept->setting : std::nullopt;
}

QString readValue(const CmdResult &result) { return result.out.trimmed(); }

// Whether the TV answered at all: its own refusal is not a TV that is away,
// and neither is the parent's 取消.
Outcome reached(const CmdResult &result)
{
    const Outcome verdict = TvReadings::readVerdict(result);
    return verdict.ok || verdict.cancelled ? verdict : Outcome::failure(verdict.message, Outcome::Why::noAnswer);
}

// A kept or read value that is not of its setting's form is never written.
Outcome notWritable(const TvSession &tv, const QString &name, const QString &value)
{
    tv.log(LogKind::warn, QStringLiteral("「") + labelOf(name) + QStringLiteral("」原来的值不像是这个设置该有的，没有写回：")
                              + TextUtil::firstGraphemes(value, 80));
    return Outcome::failure(labelOf(name));
}

// Writes `value` as `settings get` printed it and reads it back.
QCoro::Task<Outcome> putBackSetting(TvSession tv, Tv::SettingName setting, QString value)
{
    if (!writableAs(nameOf(setting), value))
        co_return notWritable(tv, nameOf(setting), value);
    const QString write = value == QLatin1String("null")
        ? QStringLiteral("settings delete %1 %2").arg(QLatin1String(setting.table), QLatin1String(setting.key))
        : Tv::settingsPut(setting, TextUtil::shellQuote(value));
    const CmdResult written = co_await tv.shell(write);
    if (const Outcome answered = reached(written); !answered.ok)
        co_return answered;
    if (const Outcome verdict = TvReadings::commandVerdict(written); !verdict.ok)
        co_return verdict;
    const CmdResult back = co_await tv.shell(Tv::settingsGet(setting));
    if (const Outcome answered = reached(back); !answered.ok)
        co_return answered;
    if (readValue(back) != value)
        co_return Outcome::failure(readValue(back));
    co_return Outcome::success();
}

// Puts one kept value back and reads it back.
QCoro::Task<Outcome> restoreOne(TvSession tv, QString name, QString value)
{
    if (name == QLatin1String(homeName)) {
        if (!writableAs(name, value))
            co_return notWritable(tv, name, value);
        const Outcome made = co_await HomeScreen::make(tv, value);
        if (!made.ok)
            co_return made;
        const std::optional<QString> home = co_await HomeScreen::current(tv);
        if (home != value)
            co_return Outcome::failure(value);
        co_return Outcome::success();
    }
    const std::optional<Tv::SettingName> setting = settingOf(name);
    if (!setting)
        co_return Outcome::failure(name);
    co_return co_await putBackSetting(tv, *setting, value);
}

}

QCoro::Task<bool> putBack(TvSession tv, Tv::SettingName setting, QString value)
{
    const Outcome back = co_await putBackSetting(tv, setting, value);
    co_return back.ok;
}

Values kept(const QString &serial) { return allKept().value(serial); }

QCoro::Task<Outcome> keep(TvSession tv, QList<Tv::SettingName> settings)
{
    const Values already = kept(tv.serial());
    Values read;
    Outcome answered = Outcome::success();
    for (const Tv::SettingName setting : settings) {
        if (already.contains(nameOf(setting)))
            continue;
        const CmdResult result = co_await tv.shell(Tv::settingsGet(setting));
        if (const Outcome verdict = TvReadings::readVerdict(result); !verdict.ok) {
            if (answered.ok) // the first one not answered says why
                answered = verdict.cancelled ? verdict : Outcome::failure(verdict.message, Outcome::Why::noAnswer);
            continue;
        }
        if (result.code != 0)
            continue;
        if (!keepable(readValue(result)) || !writableAs(nameOf(setting), readValue(result))) {
            tv.log(LogKind::warn, QStringLiteral("电视上「") + labelOf(nameOf(setting))
                                      + QStringLiteral("」原来的值看不懂，没有记下；卸载 Brevant 时这一项不会改回"));
            continue;
        }
        read.insert(nameOf(setting), readValue(result));
    }
    keepValues(tv.serial(), read);
    co_return answered;
}

QCoro::Task<Outcome> keepThenWrite(TvSession tv, QList<Tv::SettingWrite> writes)
{
    QList<Tv::SettingName> settings;
    QStringList commands;
    for (const Tv::SettingWrite &w : writes) {
        settings.append(w.setting);
        commands.append(Tv::settingsPut(w));
    }
    // What the TV has must be kept before it is changed: a TV that did not
    // answer is not written to, or its own value would be lost for good.
    if (const Outcome kept = co_await keep(tv, settings); !kept.ok)
        co_return kept;
    co_return co_await runInOrder(tv, commands);
}

void keepHome(const QString &serial, const QString &homeActivity)
{
    if (homeActivity.startsWith(QLatin1String(Tv::Brevant::package) + QLatin1Char('/'))
        || !keepableAs(QLatin1String(homeName), homeActivity) || !writableAs(QLatin1String(homeName), homeActivity))
        return;
    keepValues(serial, Values{{QLatin1String(homeName), homeActivity}});
}

QCoro::Task<Result<Restored>> restore(TvSession tv)
{
    Restored result;
    const Values values = kept(tv.serial());
    Values left;
    bool answering = true;
    bool cancelled = false;
    for (const QString &name : names()) {
        if (!values.contains(name))
            continue;
        // A TV that stopped answering, or a 取消, is not asked again for every value.
        Outcome back = cancelled ? Outcome::cancelledByParent(QStringLiteral("已取消"))
                                 : Outcome::failure(QString(), Outcome::Why::noAnswer);
        if (answering && !cancelled)
            back = co_await restoreOne(tv, name, values.value(name));
        cancelled = cancelled || back.cancelled;
        answering = answering && back.why != Outcome::Why::noAnswer;
        if (back.ok) {
            result.restored.append(labelOf(name));
        } else {
            result.failed.append(labelOf(name));
            left.insert(name, values.value(name));
        }
    }
    // Only what is back as it was is forgotten; the rest can be tried again.
    QMap<QString, Values> all = allKept();
    if (left.isEmpty())
        all.remove(tv.serial());
    else
        all.insert(tv.serial(), left);
    storeAll(all);

    const QString restoredList = result.restored.join(QStringLiteral("、"));
    if (cancelled) {
        const QString note = QStringLiteral("你取消了恢复，这些还没恢复：") + result.failed.join(QStringLiteral("、"))
            + (restoredList.isEmpty() ? QString() : QStringLiteral("；已恢复：") + restoredList);
        tv.log(LogKind::info, note);
        co_return Result<Restored>{Outcome::cancelledByParent(note), result};
    }
    if (!answering) {
        tv.log(LogKind::warn, QStringLiteral("恢复原来的设置时电视没有回应，没恢复：") + result.failed.join(QStringLiteral("、")));
        co_return Result<Restored>{Outcome::failure(QStringLiteral("恢复原来的设置时电视没有回应（可能断开了）。没恢复的：")
                                                        + result.failed.join(QStringLiteral("、"))
                                                        + (restoredList.isEmpty() ? QString()
                                                                                  : QStringLiteral("。\n已恢复：") + restoredList)
                                                        + QStringLiteral("。"),
                                                    Outcome::Why::noAnswer),
                                   result};
    }
    if (!result.failed.isEmpty()) {
        tv.log(LogKind::warn, QStringLiteral("这些设置没恢复成：") + result.failed.join(QStringLiteral("、")));
        co_return Result<Restored>{Outcome::failure(QStringLiteral("电视没有接受这些设置的恢复：")
                                                    + result.failed.join(QStringLiteral("、"))
                                                    + (restoredList.isEmpty() ? QString()
                                                                              : QStringLiteral("。\n已恢复：") + restoredList)
                                                    + QStringLiteral("。\n可以在电视的设置里手动改回。")),
                                   result};
    }
    tv.log(LogKind::ok, QStringLiteral("已恢复电视原来的设置：") + restoredList);
    co_return Result<Restored>{Outcome::success(QStringLiteral("恢复了电视原来的设置：") + restoredList), result};
}

}
