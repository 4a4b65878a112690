#pragma once
#include <QCoroTask>
#include <QList>
#include <QUrl>

#include "core/Outcome.h"
#include "tvlink/TvSession.h"

// Music on the TV: files copied into Brevant's music folder, played by its player.
namespace TvMusic {

QString folder();

QCoro::Task<Result<QStringList>> list(TvSession tv);

// Copies the files one by one; a file that fails is logged and skipped.
// Success ("已推送 N 首") when any reached the TV; when none did, a failure
// that says why the last did not (quiet for no files at all); with the folder
// read back afterwards, when it could be.
QCoro::Task<Result<QStringList>> push(TvSession tv, QList<QUrl> urls);

QCoro::Task<Outcome> play(TvSession tv);
QCoro::Task<Outcome> stop(TvSession tv);
// With the folder read back afterwards, when it could be.
QCoro::Task<Result<QStringList>> clear(TvSession tv);

}
