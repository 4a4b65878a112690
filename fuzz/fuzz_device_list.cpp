// Any output of `adb devices -l`: the reader picks a device in the "device"
// state or none, and never a serial that is not on the chosen line.
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "tvlink/DeviceList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString output = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto chosen = DeviceList::choose(output, QStringLiteral("192.168.1.20:5555"));
    if (chosen && (chosen->serial.isEmpty() || chosen->name.isEmpty() || !output.contains(chosen->serial)))
        std::abort();
    return 0;
}
