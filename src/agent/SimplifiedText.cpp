#include "SimplifiedText.h"

#include <opencc.h>

#include <mutex>

namespace SimplifiedText {

namespace {

const opencc_t notLoaded = reinterpret_cast<opencc_t>(-1);

// OpenCC does not promise that one converter may be used by two threads at once.
std::mutex &conversions()
{
    static std::mutex m;
    return m;
}

}

Converter::Converter(const QByteArray &config)
    : handle_(opencc_open(config.constData()))
{
}

Converter::~Converter()
{
    if (loaded())
        opencc_close(handle_);
}

bool Converter::loaded() const
{
    return handle_ != notLoaded && handle_ != nullptr;
}

QString Converter::simplified(const QString &text) const
{
    if (!loaded() || text.isEmpty())
        return text;
    const QByteArray utf8 = text.toUtf8();
    char *converted = nullptr;
    {
        const std::lock_guard<std::mutex> one(conversions());
        converted = opencc_convert_utf8(handle_, utf8.constData(), size_t(utf8.size()));
    }
    if (!converted)
        return text;
    const QString out = QString::fromUtf8(converted);
    opencc_convert_utf8_free(converted);
    return out;
}

const Converter &shared()
{
    static const Converter converter;
    return converter;
}

}
