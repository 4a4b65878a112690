#pragma once
#include <QString>
#include <QtGlobal>
#include <optional>

// Who has the last word on which TV is chosen, and what the device checks do
// about the parent's TV while it is away. No I/O: the link model tells it what
// started and what came back, and it answers what counts and what to do.
//
// Every device check, connect and disconnect takes a turn when it starts; an
// answer counts only while no later turn has been taken. The parent's TV is
// home (listed as "device"), or away: then each check makes its connection
// again, one attempt at a time, and the first failure since it left is said.
class DeviceWatch {
public:
    using Turn = quint64;

    Turn checkStarts() { return ++turn_; }
    Turn connectStarts() { return ++turn_; }
    Turn disconnectStarts()
    {
        connected_.reset();
        away_ = Away::home;
        return ++turn_;
    }
    // The answer of the step that took `turn` still decides.
    bool stillCurrent(Turn turn) const { return turn == turn_; }

    // The address this run connected to; device checks look after it.
    void connectedTo(const QString &address) { connected_ = address; }
    const std::optional<QString> &connected() const { return connected_; }

    // A device listing came back that counts: is the parent's TV listed as
    // usable? True when a reconnect should start now.
    bool listed(bool parentsTvUsable)
    {
        if (parentsTvUsable) {
            if (away_ == Away::said || away_ == Away::home)
                away_ = Away::home;
            else
                away_ = Away::reconnecting; // an attempt still runs; the next failure is said again
            return false;
        }
        switch (away_) {
        case Away::home:
            away_ = Away::reconnecting;
            return true;
        case Away::said:
            away_ = Away::reconnectingSaid;
            return true;
        case Away::reconnecting:
        case Away::reconnectingSaid:
            return false;
        }
        return false;
    }
    // The listing taken right after a reconnect: only a TV back home counts.
    void listedAfterReconnect(bool parentsTvUsable)
    {
        if (parentsTvUsable && !reconnecting())
            away_ = Away::home;
    }
    // The reconnect attempt ended; true when its failure is to be said.
    bool reconnectEnded(bool ok)
    {
        const bool saidBefore = away_ == Away::reconnectingSaid || away_ == Away::said;
        if (ok) {
            away_ = saidBefore ? Away::said : Away::home;
            return false;
        }
        away_ = Away::said;
        return !saidBefore;
    }
    bool reconnecting() const { return away_ == Away::reconnecting || away_ == Away::reconnectingSaid; }

private:
    enum class Away { home, reconnecting, said, reconnectingSaid };
    Turn turn_ = 0;
    Away away_ = Away::home;
    std::optional<QString> connected_;
};
