#pragma once
#include <QString>

// How an operation ended. Success carries the notice for the parent (may be
// empty: nothing to show); failure carries the alert text (empty: a quiet
// failure, such as a stop with no TV, that shows nothing).
struct Outcome {
    bool ok = false;
    QString message;

    static Outcome success(QString toast = {}) { return Outcome{true, std::move(toast)}; }
    static Outcome failure(QString alert = {}) { return Outcome{false, std::move(alert)}; }
    bool operator==(const Outcome &) const = default;
};
