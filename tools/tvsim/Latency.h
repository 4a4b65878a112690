#pragma once
#include <QString>

namespace TvSim {

// How long the TV takes to answer a command line, by the kind of its commands
// (milliseconds). All zero (the default): it answers at once.
struct Latency {
    int roundTrip = 0;       // any command
    int getprop = 0;         // getprop
    int ls = 0;              // ls
    int settingsGet = 0;     // settings get
    int resolveActivity = 0; // cmd package resolve-activity
    int dumpsysPackage = 0;  // dumpsys package

    // What a real TV on a home network takes.
    static Latency real();
    bool operator==(const Latency &) const = default;

    // Applies "real", "off" and KIND=MS words (KIND: roundtrip, getprop, ls,
    // settings, resolve, dumpsys), separated by spaces or commas. False, and
    // nothing changed, when a word is not one of them.
    bool apply(const QString &setting);

    // The wait before answering `line`: the round trip, plus what each of its
    // slower commands takes beyond it.
    int forLine(const QString &line) const;
};

}
