#pragma once
#include <QString>
#include <optional>

// How an operation ended: success with its notice for the parent (may be
// empty: nothing to show), failure with its reason (the alert text; empty: a
// quiet failure, such as a stop with no TV, that shows nothing), or cancelled
// by the parent (shows nothing; its message says what did not happen, for
// whoever chained it). `why` names the failures a caller decides on.
struct Outcome {
    enum class Why {
        unspecified,
        signatureConflict, // an install met a copy signed by someone else
        keyRejected,       // the AI service refused the key (401)
        needsPermission,   // the TV asks the parent to allow this computer first
        notAvailable,      // the tool cannot do this at all (adb without mDNS)
        partly,            // the order's main step happened, a later one did not (the message says which)
        noAnswer,          // the TV was not reached, or did not answer in time
        appMissing,        // the TV does not have the app this needs
        noKey,             // no AI key to ask with
        noCredit,          // the AI service says the key's credit is used up (402, insufficient balance)
    };

    bool ok = false;
    QString message;
    bool cancelled = false;
    Why why = Why::unspecified;

    static Outcome success(QString toast = {}) { return Outcome{true, std::move(toast)}; }
    static Outcome failure(QString alert = {}, Why why = Why::unspecified)
    {
        return Outcome{false, std::move(alert), false, why};
    }
    static Outcome cancelledByParent(QString note) { return Outcome{false, std::move(note), true}; }
    static Outcome partlyDone(QString alert) { return Outcome{false, std::move(alert), false, Why::partly}; }

    // A failure's reason behind `lead` ("开启广告拦截失败：" + reason); a success as it is.
    Outcome led(const QString &lead) const
    {
        if (ok || cancelled)
            return *this;
        return Outcome{false, lead + message, false, why};
    }
    bool operator==(const Outcome &) const = default;
};

// An outcome with the value read (or read back) beside it. A reading that
// failed has no value; a change may fail and still have read the TV back.
template <typename T>
struct Result {
    Outcome outcome;
    std::optional<T> value;

    static Result read(T value) { return Result{Outcome::success(), std::move(value)}; }
    static Result failed(QString why) { return Result{Outcome::failure(std::move(why)), std::nullopt}; }
    bool ok() const { return outcome.ok; }
};
