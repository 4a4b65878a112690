#pragma once
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

#include "ModelState.h"
#include "core/Outcome.h"
#include "core/Question.h"
#include "core/RunLogFile.h"

// The published state and the four ways the parent is told things: the run
// log, the toast, the busy line and the alert. Every area model writes its own
// fields here; the window reads them and hears of each change. Everything
// the parent is told also goes to the run log file, never with the key.
class StateBoard : public QObject {
    Q_OBJECT
public:
    explicit StateBoard(QObject *parent = nullptr);
    ~StateBoard() override;

    const ModelState &state() const { return state_; }

    // Assigns a published field and tells the observers when the value changed.
    template <typename Part, typename T, typename V>
    void set(T Part::*member, V &&value)
    {
        T &slot = static_cast<Part &>(state_).*member;
        if (slot == value)
            return;
        slot = std::forward<V>(value);
        emit changed(fieldOf(member));
    }

    void log(LogKind kind, const QString &text, bool detail = false);
    void clearLogs();
    void busy(const QString &message) { set(&ModelState::busyMessage, message); }
    // A short notice over the window; a failure's in the error colour.
    void notify(const QString &text, bool failed);
    // Shows how an operation ended: a failure's text as the alert, a
    // success's as the toast; a cancelled one or an empty message shows
    // nothing. Returns the outcome for chaining.
    // Shows an alert; while one is up, the new one joins it, so that
    // several failures at once are one alert listing each (the same one once).
    void alert(const QString &text);
    Outcome present(const Outcome &outcome);

    // The window asks the parent before what cannot be undone; it resolves
    // to the chosen index, or to one outside the choices when the question
    // went away unanswered (the window closed). Without a window, each
    // question takes its unattended answer.
    using Asker = std::function<QCoro::Task<int>(Question)>;
    void setAsker(Asker asker) { asker_ = std::move(asker); }
    // The parent's answer; none when nobody answered.
    QCoro::Task<std::optional<int>> answerOf(Question question);
    // The answer, with none taken as the way out.
    QCoro::Task<int> ask(Question question);

    // A text never written to the run log file (the trial key; the key typed
    // in the window is kept out by itself).
    void keepOutOfLog(const QString &secret) { secrets_.append(secret); }
    QString runLogFolder() const;
    void flushRunLog();

signals:
    void changed(Field field);

private:
    void recordToFile(const QString &kind, const QString &text);
    void recordShown(Field field);

    ModelState state_;
    std::unique_ptr<RunLogFile> runLog_;
    QStringList secrets_;
    QUuid lastRecordedChat_;
    QStringList shownAlerts_; // what the alert up now lists
    QString alertShown_;      // the alert as this board last put it up
    Asker asker_;
};

// The busy flag of one operation, up while it lives (none: no flag). The
// board may be gone by then (the app closing while the TV answers).
template <typename Part>
class BusyFlag {
public:
    BusyFlag(StateBoard &board, bool Part::*flag) : board_(&board), flag_(flag)
    {
        if (flag_)
            board_->set(flag_, true);
    }
    ~BusyFlag()
    {
        if (flag_ && board_)
            board_->set(flag_, false);
    }
    BusyFlag(const BusyFlag &) = delete;
    BusyFlag &operator=(const BusyFlag &) = delete;

private:
    QPointer<StateBoard> board_;
    bool Part::*flag_;
};
