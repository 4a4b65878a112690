#pragma once
#include <QStringList>
#include <memory>

#include "tvlink/TvSession.h"

namespace TestSupport {

// A stand-in for the TV behind a session: every adb call is recorded in
// order (its arguments joined by spaces) and answered from a script of rules,
// the first rule whose text occurs in the call winning; unmatched calls
// succeed silently. A rule answers its calls in turn: `answer` first, then
// each of `later`, the last one again for every call after that; so "the
// write was accepted, the read-back still shows the old value" can be said.
class ScriptedTv : public TvPort {
public:
    struct Rule {
        QString match;
        CmdResult answer;
        QList<CmdResult> later = {};
    };
    explicit ScriptedTv(QList<Rule> rules = {}) : rules_(std::move(rules)), used_(rules_.size(), 0) {}

    QCoro::Task<CmdResult> adb(QStringList args, double, bool, std::shared_ptr<StopSwitch>) override
    {
        const QString call = args.join(QLatin1Char(' '));
        calls.append(call);
        for (qsizetype i = 0; i < rules_.size(); ++i) {
            const Rule &rule = rules_.at(i);
            if (!call.contains(rule.match))
                continue;
            const int turn = used_[i]++;
            if (turn == 0 || rule.later.isEmpty())
                co_return rule.answer;
            co_return rule.later.at(std::min<qsizetype>(turn - 1, rule.later.size() - 1));
        }
        co_return CmdResult{QString(), QString(), 0};
    }
    void log(LogKind kind, const QString &text) override
    {
        static const char *kinds[] = {"info", "ok", "warn", "error", "cmd"};
        logs.append(QString::fromLatin1(kinds[int(kind)]) + QLatin1Char(':') + text);
    }
    void logDetail(LogKind, const QString &text) override { details.append(text); }
    void busy(const QString &message) override { busyLines.append(message); }

    // The calls that contain `text`.
    QStringList sent(const QString &text) const { return calls.filter(text); }

    QStringList calls;
    QStringList logs;
    QStringList details; // what adb or the TV printed, kept out of the main lines
    QStringList busyLines;

private:
    QList<Rule> rules_;
    QList<int> used_;
};

// Output on standard output with exit status 0.
inline CmdResult printed(const QString &out) { return CmdResult{out, QString(), 0}; }
// adb's own failure: its words on standard error and exit status 1.
inline CmdResult adbError(const QString &err) { return CmdResult{QString(), err, 1}; }

// A session on the scripted TV, with the scripted TV kept for inspection.
struct ScriptedSession {
    std::shared_ptr<ScriptedTv> tv;
    TvSession session;
    explicit ScriptedSession(QList<ScriptedTv::Rule> rules = {})
        : tv(std::make_shared<ScriptedTv>(std::move(rules))), session(QStringLiteral("tv:5555"), tv)
    {
    }
    // Every call in order, as the TV got it: "-s tv:5555 " left off those
    // that name the session's TV; one that does not is marked so, to match no
    // expected call.
    QStringList record() const
    {
        const QString target = QStringLiteral("-s ") + session.serial() + QLatin1Char(' ');
        QStringList calls;
        for (const QString &call : tv->calls)
            calls.append(call.startsWith(target) ? call.mid(target.size()) : QStringLiteral("(not to the session's TV) ") + call);
        return calls;
    }
};

}
