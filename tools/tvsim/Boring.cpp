#include "Boring.h"

#include <dlfcn.h>
#include <mutex>

#ifndef QRL_BORINGSSL_LIBSSL
#define QRL_BORINGSSL_LIBSSL "/usr/lib/x86_64-linux-gnu/android/libssl.so"
#endif

namespace TvSim::Boring {

namespace {

// AddressSanitizer refuses RTLD_DEEPBIND; nothing in this process brings
// OpenSSL's libcrypto into the global scope, so RTLD_LOCAL alone still keeps
// the two apart there.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kPrivate = RTLD_NOW | RTLD_LOCAL;
#else
constexpr int kPrivate = RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND;
#endif

struct Loaded {
    Api api;
    QString error;
    bool ok = false;
};

Loaded load()
{
    Loaded l;
    // libssl's own run path finds its libcrypto; dlsym on libssl sees both.
    void *handle = ::dlopen(QRL_BORINGSSL_LIBSSL, kPrivate);
    if (!handle) {
        l.error = QString::fromLocal8Bit(::dlerror());
        return l;
    }
#define TVSIM_BORING_RESOLVE(name)                                                                                     \
    l.api.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));                                          \
    if (!l.api.name) {                                                                                                 \
        l.error = QStringLiteral("%1 lacks %2").arg(QLatin1String(QRL_BORINGSSL_LIBSSL), QLatin1String(#name));        \
        return l;                                                                                                      \
    }
    TVSIM_BORING_FUNCTIONS(TVSIM_BORING_RESOLVE)
#undef TVSIM_BORING_RESOLVE
    l.ok = true;
    return l;
}

const Loaded &loaded()
{
    static const Loaded l = load();
    return l;
}

}

QString Api::lastError() const
{
    const uint32_t code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return QStringLiteral("no BoringSSL error");
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

const Api *api() { return loaded().ok ? &loaded().api : nullptr; }

QString loadError() { return loaded().error; }

}
