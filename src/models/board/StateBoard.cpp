#include "StateBoard.h"

#include <QDateTime>

#include "core/TextUtil.h"

namespace {

constexpr qsizetype kMaxLogLines = 500;

const char *kindName(LogKind kind)
{
    static const char *names[] = {"info", "ok", "warn", "error", "cmd"};
    return names[int(kind)];
}

}

StateBoard::StateBoard(QObject *parent)
    : QObject(parent), runLog_(std::make_unique<RunLogFile>(RunLogFile::defaultFolder()))
{
    QObject::connect(this, &StateBoard::changed, this, &StateBoard::recordShown);
}

StateBoard::~StateBoard() = default;

void StateBoard::log(LogKind kind, const QString &text, bool detail)
{
    if (TextUtil::trimBlanksAndLineBreaks(text).isEmpty())
        return; // a line that says nothing is no line

    recordToFile(QLatin1String(kindName(kind)), text);
    state_.logs.append(LogLine{QUuid::createUuid(), QDateTime::currentDateTime(), kind, text, detail});
    if (state_.logs.size() > kMaxLogLines)
        state_.logs.remove(0, state_.logs.size() - kMaxLogLines);
    emit changed(Field::logs);
}

void StateBoard::clearLogs()
{
    set(&ModelState::logs, QList<LogLine>());
}

QString StateBoard::runLogFolder() const { return runLog_->folder(); }

void StateBoard::flushRunLog() { runLog_->flush(); }

void StateBoard::recordToFile(const QString &kind, const QString &text)
{
    QStringList hidden = secrets_;
    hidden.prepend(TextUtil::trimBlanksAndLineBreaks(state_.apiKey));
    runLog_->record(kind, text, hidden);
}

// Toasts, alerts and chat lines reach the file as they reach the window.
void StateBoard::recordShown(Field field)
{
    if (field == Field::toast && state_.toast) {
        recordToFile(QStringLiteral("toast"), *state_.toast);
    } else if (field == Field::errorText && state_.errorText) {
        recordToFile(QStringLiteral("alert"), *state_.errorText);
    } else if (field == Field::agentMessages) {
        const QList<AgentMsg> &messages = state_.agentMessages;
        qsizetype from = 0;
        for (qsizetype i = messages.size() - 1; i >= 0; --i)
            if (messages.at(i).id == lastRecordedChat_) {
                from = i + 1;
                break;
            }
        for (qsizetype i = from; i < messages.size(); ++i)
            recordToFile(QStringLiteral("chat"), messages.at(i).role + QLatin1Char(' ') + messages.at(i).text);
        if (!messages.isEmpty())
            lastRecordedChat_ = messages.last().id;
    }
}

QCoro::Task<std::optional<int>> StateBoard::answerOf(Question question)
{
    if (!asker_)
        co_return question.unattended;
    const int answer = co_await asker_(question);
    if (answer >= 0 && answer < question.choices.size())
        co_return answer;
    co_return std::nullopt;
}

QCoro::Task<int> StateBoard::ask(Question question)
{
    const int wayOut = question.cancel();
    const std::optional<int> answer = co_await answerOf(std::move(question));
    co_return answer.value_or(wayOut);
}

void StateBoard::notify(const QString &text, bool failed)
{
    set(&ModelState::toastFailed, failed);
    set(&ModelState::toast, text);
}

Outcome StateBoard::present(const Outcome &outcome)
{
    if (outcome.message.isEmpty() || outcome.cancelled)
        return outcome;
    if (outcome.ok)
        notify(outcome.message, false);
    else
        alert(outcome.message);
    return outcome;
}

void StateBoard::alert(const QString &text)
{
    constexpr qsizetype kMostListed = 5;
    if (!state_.errorText)
        shownAlerts_.clear();
    else if (state_.errorText != alertShown_) // put up some other way
        shownAlerts_ = {*state_.errorText};
    if (shownAlerts_.contains(text))
        return;
    shownAlerts_.append(text);
    if (shownAlerts_.size() == 1) {
        alertShown_ = text;
        set(&ModelState::errorText, text);
        return;
    }
    QStringList listed;
    for (const QString &one : shownAlerts_.mid(0, kMostListed))
        listed.append(QStringLiteral("• ") + one);
    QString all = QStringLiteral("有 ") + QString::number(shownAlerts_.size()) + QStringLiteral(" 件事没做成：\n\n")
        + listed.join(QStringLiteral("\n\n"));
    if (shownAlerts_.size() > kMostListed)
        all += QStringLiteral("\n\n……还有 ") + QString::number(shownAlerts_.size() - kMostListed) + QStringLiteral(" 件，详见运行记录。");
    alertShown_ = all;
    set(&ModelState::errorText, all);
}
