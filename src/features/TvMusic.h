#pragma once
#include <QCoroTask>
#include <QList>
#include <QUrl>

#include "app/Outcome.h"
#include "tvlink/TvSession.h"

// Music on the TV: files copied into Brevant's music folder, played by its player.
namespace TvMusic {

QString folder();

QCoro::Task<TvRead<QStringList>> list(TvSession tv);

struct Pushed {
    int count = 0;                       // files that reached the TV
    std::optional<QStringList> tracks;   // the folder read back afterwards, when it could be
};
// Copies the files one by one; a file that fails is logged and skipped.
QCoro::Task<Pushed> push(TvSession tv, QList<QUrl> urls);

QCoro::Task<Outcome> play(TvSession tv);
QCoro::Task<Outcome> stop(TvSession tv);
struct Cleared {
    Outcome outcome;
    std::optional<QStringList> tracks; // the folder read back afterwards, when it could be
};
QCoro::Task<Cleared> clear(TvSession tv);

}
