#pragma once
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <utility>

// Runs a function once the watched widget has painted for the first time
// (on the next turn of the event loop, so the frame is finished), or after
// `latestMs` if it never paints, e.g. when the window starts hidden.
class FirstFrame : public QObject {
public:
    static void then(QObject *widget, std::function<void()> action, int latestMs = -1)
    {
        auto *watcher = new FirstFrame(std::move(action), widget);
        widget->installEventFilter(watcher);
        if (latestMs >= 0)
            QTimer::singleShot(latestMs, watcher, [watcher] { watcher->fire(); });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !scheduled_) {
            scheduled_ = true;
            QTimer::singleShot(0, this, [this] { fire(); });
        }
        return false;
    }

private:
    FirstFrame(std::function<void()> action, QObject *parent) : QObject(parent), action_(std::move(action)) {}

    void fire()
    {
        if (!action_)
            return;
        auto action = std::exchange(action_, nullptr);
        action();
    }

    std::function<void()> action_;
    bool scheduled_ = false;
};
