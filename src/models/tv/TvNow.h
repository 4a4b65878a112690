#pragma once
#include <QString>

#include "TvFeatureTable.h"

// What the TV has now in one area, in the parent's words, from the fields as
// just read back: what a stopped operation left. Each row of the table names
// the one for its area.
namespace TvNow {

QString brevant(const TvFields &tv);
QString adBlock(const TvFields &tv);
QString screensaver(const TvFields &tv);
// The clock's state and the screensaver's, which its operations also touch.
QString clock(const TvFields &tv);
QString music(const TvFields &tv);

}
