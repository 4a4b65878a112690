#pragma once
#include <type_traits>
#include <utility>

namespace TestSupport {

// Sets one of the app's process-wide knobs (a time limit, a delay, a polling
// interval, a size limit, a hook) for the guard's lifetime, and puts the old
// value back however the test ends: a failed QCOMPARE returns from the test
// function, and the next test of the program must still meet the standard value.
//     ScopedKnob wait(FirstConnection::waitMs(), 1500);
template <typename T>
class ScopedKnob {
public:
    ScopedKnob(T &knob, std::type_identity_t<T> value) : knob_(knob), saved_(std::exchange(knob, std::move(value))) {}
    ~ScopedKnob() { knob_ = std::move(saved_); }
    ScopedKnob(const ScopedKnob &) = delete;
    ScopedKnob &operator=(const ScopedKnob &) = delete;

    // The value the knob had before, and has again once the guard goes.
    const T &standard() const { return saved_; }
    // Puts the old value back now (an object that read the knob as it was made
    // keeps what it read); the guard's end puts it back again.
    void restore() { knob_ = saved_; }

private:
    T &knob_;
    T saved_;
};

}
