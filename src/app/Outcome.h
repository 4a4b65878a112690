#pragma once
#include <QString>

// How an operation ended. Success carries the notice for the parent (may be
// empty: nothing to show); failure carries the alert text (empty: a quiet
// failure, such as a stop with no TV, that shows nothing). A failure the
// parent chose (cancelled at a confirmation) shows nothing either; its
// message says what did not happen, for whoever chained it.
struct Outcome {
    bool ok = false;
    QString message;
    bool cancelled = false;

    static Outcome success(QString toast = {}) { return Outcome{true, std::move(toast)}; }
    static Outcome failure(QString alert = {}) { return Outcome{false, std::move(alert)}; }
    static Outcome cancelledByParent(QString note) { return Outcome{false, std::move(note), true}; }
    bool operator==(const Outcome &) const = default;
};
