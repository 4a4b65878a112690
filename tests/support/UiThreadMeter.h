#pragma once
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace TestSupport {

// How long the main thread stays away from its event loop.
//
// worstBlockedMs: the longest stretch between the event loop's waits (glib's
// poll, hooked where Qt runs on glib), less the time the kernel kept the
// thread waiting for a CPU (run_delay in /proc/thread-self/schedstat). That is
// the thread's own doing: handlers that compute, or that call something that
// blocks. A machine whose cores are all busy does not count against it.
//
// worstLatenessMs: how late a 5 ms timer fired, as a user would feel it,
// busy machine included.
class UiThreadMeter : public QObject {
public:
    UiThreadMeter()
    {
        schedstat_ = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kIntervalMs);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        hookPoll();
    }
    ~UiThreadMeter() override
    {
        unhookPoll();
        if (schedstat_ >= 0)
            ::close(schedstat_);
    }

    void start()
    {
        worstBlockedMs_ = worstLatenessMs_ = 0;
        running_ = true;
        skip();
        timer_.start();
    }
    void stop()
    {
        running_ = false;
        timer_.stop();
    }
    // Leaves out a stretch the test itself just spent on the thread (driving
    // the simulated TV on its thread, say), which is not the app's.
    void skip()
    {
        tickClock_.restart();
        wake();
    }

    double worstBlockedMs() const { return hooked() ? worstBlockedMs_ : worstLatenessMs_; }
    double worstLatenessMs() const { return worstLatenessMs_; }
    bool seesLoopWaits() const { return hooked(); }

private:
    static constexpr int kIntervalMs = 5;
    using PollFunc = int (*)(void *fds, unsigned n, int timeout);
    using SetPoll = void (*)(void *, PollFunc);
    static inline UiThreadMeter *active_ = nullptr;
    static inline PollFunc previousPoll_ = nullptr;

    // Qt's glib event loop calls glib's poll function of the default main
    // context; glib is found among the loaded libraries, so nothing is linked.
    void hookPoll()
    {
        using ContextFunc = void *(*)();
        using GetPoll = PollFunc (*)(void *);
        const auto defaultContext = reinterpret_cast<ContextFunc>(::dlsym(RTLD_DEFAULT, "g_main_context_default"));
        const auto getPoll = reinterpret_cast<GetPoll>(::dlsym(RTLD_DEFAULT, "g_main_context_get_poll_func"));
        setPoll_ = reinterpret_cast<SetPoll>(::dlsym(RTLD_DEFAULT, "g_main_context_set_poll_func"));
        if (!defaultContext || !getPoll || !setPoll_ || active_)
            return;
        context_ = defaultContext();
        previousPoll_ = getPoll(context_);
        active_ = this;
        setPoll_(context_, &meteredPoll);
    }
    void unhookPoll()
    {
        if (!hooked())
            return;
        setPoll_(context_, previousPoll_);
        active_ = nullptr;
    }
    bool hooked() const { return active_ == this; }
    static int meteredPoll(void *fds, unsigned n, int timeout)
    {
        if (active_)
            active_->stretchEnds();
        const int ready = previousPoll_(fds, n, timeout);
        if (active_)
            active_->wake();
        return ready;
    }

    void wake()
    {
        awake_.restart();
        awakeRunDelayNs_ = runDelayNs();
    }

    void stretchEnds()
    {
        if (!running_)
            return;
        const double waited = (runDelayNs() - awakeRunDelayNs_) / 1e6;
        worstBlockedMs_ = std::max(worstBlockedMs_, awake_.nsecsElapsed() / 1e6 - waited);
    }

    void tick()
    {
        worstLatenessMs_ = std::max(worstLatenessMs_, tickClock_.nsecsElapsed() / 1e6 - kIntervalMs);
        tickClock_.restart();
    }

    qint64 runDelayNs() const
    {
        if (schedstat_ < 0)
            return 0;
        char text[128] = {};
        if (::pread(schedstat_, text, sizeof text - 1, 0) <= 0)
            return 0;
        // "<ns on a CPU> <ns waiting on a run queue> <time slices>"
        long long onCpu = 0, waiting = 0;
        return std::sscanf(text, "%lld %lld", &onCpu, &waiting) == 2 ? waiting : 0;
    }

    QTimer timer_;
    QElapsedTimer tickClock_;
    QElapsedTimer awake_;
    qint64 awakeRunDelayNs_ = 0;
    int schedstat_ = -1;
    void *context_ = nullptr;
    SetPoll setPoll_ = nullptr;
    bool running_ = false;
    double worstBlockedMs_ = 0;
    double worstLatenessMs_ = 0;
};

}
