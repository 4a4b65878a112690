#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <span>
#include <cstddef>
#include <optional>

#include "core/Tab.h"
#include "tvlink/TvContract.h"

// Everything the app can do to a TV, listed once: each operation's busy
// words, whether it is Brevant's own work and which of the TV's settings it
// keeps; the agent's actions (names, arguments, chat lines) and the web
// store's modules, both named by the operations they run. Every other list
// (the table that runs them, the agent's instructions and actions, the links,
// the kept settings) reads this one. Pure: no I/O.
//
// A new reading of one value: its unit in src/features and its line in
// QRL_TV_SIMPLE_READINGS. A new operation: its TvAction here, its entry in
// operations(), its row in the table that runs it
// (src/models/tv/TvFeatureTable.cpp, checked at compile time), and where the
// agent or a link names it, their entries below.

// What the window shows of the TV that one feature reads as one value, each
// X(value type, field, unit): the field holds the value once read (none
// before, and again after a disconnect), and every refresh reads it with
// Unit::read(TvSession) → Result<value type>, beside the other readings.
#define QRL_TV_SIMPLE_READINGS(X, M)                                                              \
    M(X, qint64, freeStorageKb, FreeStorage)

enum class TvAction {
    installStudy,
    setUpStudy,
    installAndSetUpStudy,
    uninstallStudy,
    restoreOriginals,
    launchStudy,
    adBlockOn,
    adBlockOff,
    quizScreensaverOn,
    quizScreensaverOff,
    clockInstall,
    clockShow,
    clockHide,
    clockAsScreensaver,
    clockUninstall,
    musicPlay,
    musicPush,
    musicStop,
    musicClear,
    questionsPush,
    questionsReset,
};
inline constexpr std::size_t tvActionCount = std::size_t(TvAction::questionsReset) + 1;

namespace TvCatalog {

// Whether an operation is Brevant's own work (its setup, player, questions,
// screensaver): on a TV known to be without Brevant nothing is sent. Most are
// checked before anything runs; the push asks the TV itself.
enum class Brevant { notNeeded, checkedFirst, checksItself };

struct Operation {
    TvAction action;
    QString doing; // the busy line while it runs: "正在开启广告拦截…"
    // What on the TV it changes: orders about the same thing follow the
    // parent's last word ("adBlock", "music", "screensaver", …).
    QString thing;
    Brevant brevant = Brevant::notNeeded;
    QString what = {}; // in a few words, where a failure says what failed: "播放音乐"
    // The TV's own settings it may change, kept as they were the first time
    // so that they can be put back (names as keptSettings() lists them).
    QStringList keeps = {};
    bool asksParent = false; // it asks the parent itself before it takes anything away
};

// Every operation, indexed by its TvAction.
std::span<const Operation, tvActionCount> operations();
const Operation &operation(TvAction action);
inline bool needsBrevant(TvAction action) { return operation(action).brevant != Brevant::notNeeded; }
// How its failure begins: "播放音乐失败：", "设置 Brevant 失败：".
QString failedLead(TvAction action);
// Busy words as the thing done: "正在开启广告拦截…" → "开启广告拦截".
QString plainDoing(QString doing);

// ---- The TV's settings the app keeps ----------------------------------

// The form a kept value must have to be written back: nothing else can be
// written into that setting's command.
enum class SettingForm {
    number,     // a timeout, a switch
    components, // "pkg/.Cls", comma-separated; empty allowed
    launcher,   // one activity, never Android's chooser
    modeWord,   // a private DNS mode
    hostName,   // a private DNS host; empty allowed
};

struct KeptSetting {
    QString name;                       // "table/key"; homeName for the home screen
    QString label;                      // what the parent reads: "休眠时间"
    SettingForm form;
    std::optional<Tv::SettingName> setting; // none for the home screen (an activity, not a setting)
};

inline constexpr const char *homeName = "home";
QString nameOf(Tv::SettingName setting);
// In the order the parent reads them.
const QList<KeptSetting> &keptSettings();
const KeptSetting *keptSetting(const QString &name);

// ---- The agent's actions ---------------------------------------------

struct AgentArg {
    enum class Kind { boolean, integer, choice };
    QString name;
    Kind kind = Kind::choice;
    QStringList choices;        // for a choice
    qint64 least = 0, most = 0; // for an integer
    QString meaning;            // for the AI's instructions
};

// How a variant runs its operations.
enum class AgentFlow {
    inTurn,         // the steps one after another, the next only when the last happened
    clockFirst,     // the clock installed first when the TV is known to be without it
    clockThere,     // refused when the TV is known to be without the clock
    hideClock,      // the clock off the screen, and off as the screensaver when it is the one
    writeQuestions, // the AI writes a question bank, then it is pushed
    status,         // answered from what the window knows; nothing runs
};

// One way an action runs, chosen by the value of its choosing argument.
struct AgentVariant {
    QString when; // the choosing argument's value ("clock", "false"); empty: the action's only way
    QList<TvAction> steps;
    AgentFlow flow = AgentFlow::inTurn;
    QString done;           // the chat line when it happened
    QString notDone;        // … when not: "❌ " + notDone + "：" + why (or as it stands)
    bool notDoneSaysWhy = true;
    QString partly = {};    // the second step did not happen: partly + why
    QString doing = {};     // the busy line, where no operation's words say it
    // It takes something away or costs credit: planned by an AI (the maker's
    // service, the parent's own), it runs only once the parent said 确定.
    bool asksFirst = false;
};

struct AgentAction {
    QString name; // on the wire: "set_adblock"
    QString does; // for the AI's instructions, in the parent's words
    QList<AgentArg> args;
    QString choosing = {}; // the argument that picks the variant; empty: one variant
    QString byDefault = {}; // its value when the argument is left out
    QList<AgentVariant> variants;
};

const QList<AgentAction> &agentActions();
const AgentAction *agentAction(const QString &name);
// The variant these arguments pick (the choosing argument's value, its
// default when left out); none for a value the action does not take.
const AgentVariant *variantOf(const AgentAction &action, const QString &value);
// The busy line of a variant: its own words, else its first operation's.
QString doingOf(const AgentVariant &variant);
// Whether that variant is Brevant's own work (its first operation is).
bool needsBrevant(const AgentVariant &variant);
// Whether the parent is asked before it runs: by the agent first, or by its
// operation itself.
bool asksTheParent(const AgentVariant &variant);

// ---- The web store's modules -----------------------------------------

struct LinkModule {
    QStringList names; // as the store's links spell them, lower-case
    Tab tab;           // the page it opens
    TvAction action;
    AgentFlow flow = AgentFlow::inTurn; // inTurn or clockFirst
};
const QList<LinkModule> &linkModules();
// The module a link names; none: the link only opens the store.
const LinkModule *linkModule(const QString &name);

}
