#pragma once
#include <QCoroTask>
#include <QList>
#include <QStringList>

#include "TvOriginalsDocument.h"
#include "core/Outcome.h"
#include "tvlink/TvSession.h"

// What a TV had before the app first changed it, kept per TV in the
// preferences so that removing Brevant can leave the TV as it was.
namespace TvOriginals {

Values kept(const QString &serial);

// Reads and keeps the settings this TV has not had kept yet. A value that
// cannot be read is not kept; a failure when the TV did not answer one of the
// reads (or the parent stopped it), said as that read's verdict.
QCoro::Task<Outcome> keep(TvSession tv, QList<Tv::SettingName> settings);
// Keeps what the settings written have now, then writes them in order,
// stopping at the first write that did not work. Nothing is written when a
// read of what is to be kept was not answered.
QCoro::Task<Outcome> keepThenWrite(TvSession tv, QList<Tv::SettingWrite> writes);
// Writes `value` as `settings get` printed it ("null": the setting is
// deleted) and reads it back; whether the TV has it now.
QCoro::Task<bool> putBack(TvSession tv, Tv::SettingName setting, QString value);
// Keeps the activity that answers the home button now, unless one is kept
// already or it is Brevant's own.
void keepHome(const QString &serial, const QString &homeActivity);

struct Restored {
    QStringList restored; // labels of what is back as it was
    QStringList failed;   // labels of what the TV did not take back
};
// Writes every kept value back, reads each back, and forgets what is back as
// it was. Values the app never changed were never kept, so stay untouched.
QCoro::Task<Result<Restored>> restore(TvSession tv);

}
