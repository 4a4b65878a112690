#pragma once
#include <functional>
#include <mutex>

// Lets the parent end a running child early (the 取消 on a connect). Shared
// between the operation that owns the wait and the thread that watches the
// child; stop() may come before, during or after the child runs.
class StopSwitch {
public:
    void stop()
    {
        std::function<void()> action;
        {
            std::lock_guard lock(mutex_);
            if (stopped_)
                return;
            stopped_ = true;
            action = onStop_;
        }
        if (action)
            action();
    }

    bool stopped() const
    {
        std::lock_guard lock(mutex_);
        return stopped_;
    }

    // What stop() does while a child runs; runs at once when already stopped.
    void attach(std::function<void()> action)
    {
        bool now = false;
        {
            std::lock_guard lock(mutex_);
            onStop_ = action;
            now = stopped_;
        }
        if (now)
            action();
    }

    void detach()
    {
        std::lock_guard lock(mutex_);
        onStop_ = nullptr;
    }

private:
    mutable std::mutex mutex_;
    bool stopped_ = false;
    std::function<void()> onStop_;
};
