#pragma once
#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <memory>

// co_await NextSignal(sender, &Sender::signal, wait): resumes at the next
// emission of the signal, or after `wait`, whichever comes first; always from
// the event loop, never inside the emission (the sender may be in the middle
// of its own work, and the coroutine may end and take the sender with it).
// QCoro's own qCoro(sender, signal, timeout) is not used: a second emission
// before the coroutine resumed reaches its awaiter after it is gone.
template <typename Sender, typename Signal>
class NextSignal {
public:
    NextSignal(Sender *sender, Signal signal, std::chrono::milliseconds wait)
        : state_(std::make_shared<State>()), sender_(sender), signal_(signal), wait_(wait)
    {
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        State *state = state_.get();
        // Both connections end with the timer, which ends with the awaiter.
        const auto wake = [state, handle] {
            if (std::exchange(state->woken, true))
                return;
            QObject::disconnect(state->emitted);
            state->timer.stop();
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        };
        state->timer.setSingleShot(true);
        QObject::connect(&state->timer, &QTimer::timeout, &state->timer, wake);
        state->emitted = QObject::connect(sender_, signal_, &state->timer, wake);
        state->timer.start(wait_);
    }
    void await_resume() const noexcept {}

private:
    struct State {
        QTimer timer;
        QMetaObject::Connection emitted;
        bool woken = false;
    };
    std::shared_ptr<State> state_;
    Sender *sender_;
    Signal signal_;
    std::chrono::milliseconds wait_;
};
