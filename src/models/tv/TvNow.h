#pragma once
#include <QString>
#include <optional>

#include "TvFeatureTable.h"

namespace TvNow {

// What the TV has now in the area an operation works on, in the parent's
// words, from the fields as just read back: what a stopped operation left.
QString after(TvAction action, const TvFields &tv);

// What an order that ended early (a drop, a stop) left half-done, as read
// back from the TV: Brevant installed but not yet the home screen, a private
// DNS switched to a host that is neither the blocker's nor the one it had
// before the order. None when the TV is whole or what it has is not known.
std::optional<QString> halfDone(TvAction action, const TvFields &before, const TvFields &tv);

}
