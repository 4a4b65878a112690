#pragma once
#include <memory>

#include "AdbDevice.h"

namespace TvSim {
// The service the adb client named when it opened a stream; none when the
// TV does not offer it.
std::unique_ptr<Service> makeService(const QByteArray &name, TvState &tv);
}
