// Any link handed to the app: the module is lower case and never throws.
#include <QString>
#include <QUrl>
#include <cstdint>
#include <cstdlib>

#include "app/DeepLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QUrl url(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QString module = DeepLink::moduleOf(url);
    if (module != module.toLower())
        std::abort();
    return 0;
}
