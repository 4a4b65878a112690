// The libFuzzer entry of one target; QRL_FUZZ_CHECK names its check.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString broken = FuzzChecks::QRL_FUZZ_CHECK(input);
    if (!broken.isEmpty()) {
        std::fprintf(stderr, "broken promise: %s\n", broken.toUtf8().constData());
        std::abort();
    }
    return 0;
}
