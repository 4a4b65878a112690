#include "TlsServer.h"

#include <algorithm>
#include <utility>

#include "Boring.h"

namespace TvSim {

namespace {

// One self-signed X.509 v3 certificate for `key`, valid ten years from now.
X509 *selfSigned(const Boring::Api &b, EVP_PKEY *key)
{
    X509 *x509 = b.X509_new();
    if (!x509)
        return nullptr;
    X509_NAME *name = b.X509_get_subject_name(x509);
    const bool ok = b.X509_set_version(x509, 2) && b.ASN1_INTEGER_set(b.X509_get_serialNumber(x509), 1)
        && b.X509_gmtime_adj(b.X509_getm_notBefore(x509), 0)
        && b.X509_gmtime_adj(b.X509_getm_notAfter(x509), 10L * 365 * 24 * 3600) && b.X509_set_pubkey(x509, key)
        && b.X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const uint8_t *>("tvsim"), -1, -1, 0)
        && b.X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const uint8_t *>("adbd"), -1, -1, 0)
        && b.X509_set_issuer_name(x509, name) && b.X509_sign(x509, key, b.EVP_sha256());
    if (!ok) {
        b.X509_free(x509);
        return nullptr;
    }
    return x509;
}

EVP_PKEY *rsaKey(const Boring::Api &b)
{
    RSA *rsa = b.RSA_new();
    BIGNUM *e = b.BN_new();
    EVP_PKEY *key = b.EVP_PKEY_new();
    bool ok = rsa && e && key && b.BN_set_word(e, RSA_F4) && b.RSA_generate_key_ex(rsa, 2048, e, nullptr);
    if (ok && b.EVP_PKEY_assign_RSA(key, rsa))
        rsa = nullptr; // the key owns it now
    else
        ok = false;
    if (rsa)
        b.RSA_free(rsa);
    if (e)
        b.BN_free(e);
    if (!ok && key) {
        b.EVP_PKEY_free(key);
        key = nullptr;
    }
    return key;
}

}

std::shared_ptr<TlsIdentity> TlsIdentity::make(QString *error)
{
    const Boring::Api *b = Boring::api();
    if (!b) {
        *error = QStringLiteral("BoringSSL not loaded: ") + Boring::loadError();
        return nullptr;
    }
    std::shared_ptr<TlsIdentity> identity(new TlsIdentity);
    EVP_PKEY *key = rsaKey(*b);
    X509 *certificate = key ? selfSigned(*b, key) : nullptr;
    SSL_CTX *context = certificate ? b->SSL_CTX_new(b->TLS_method()) : nullptr;
    const bool ok = context && b->SSL_CTX_set_min_proto_version(context, TLS1_3_VERSION)
        && b->SSL_CTX_set_max_proto_version(context, TLS1_3_VERSION) && b->SSL_CTX_use_certificate(context, certificate)
        && b->SSL_CTX_use_PrivateKey(context, key);
    if (ok) {
        b->SSL_CTX_set_custom_verify(context, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT,
                                     [](SSL *ssl, uint8_t *alert) {
                                         return ssl_verify_result_t(TlsSession::verifyClient(ssl, alert));
                                     });
        identity->context_ = context;
    } else {
        *error = QStringLiteral("cannot make the TV's certificate: ") + b->lastError();
        if (context)
            b->SSL_CTX_free(context);
    }
    if (certificate) // the context keeps its own references
        b->X509_free(certificate);
    if (key)
        b->EVP_PKEY_free(key);
    return ok ? identity : nullptr;
}

TlsIdentity::~TlsIdentity()
{
    if (context_)
        Boring::api()->SSL_CTX_free(context_);
}

TlsSession::TlsSession(std::shared_ptr<TlsIdentity> identity, ClientKeyCheck check)
    : identity_(std::move(identity)), check_(std::move(check))
{
    const Boring::Api &b = *Boring::api();
    ssl_ = b.SSL_new(identity_->context_);
    BIO *in = b.BIO_new(b.BIO_s_mem());
    BIO *out = b.BIO_new(b.BIO_s_mem());
    in_ = in;
    out_ = out;
    b.SSL_set_bio(ssl_, in, out); // the session owns both
    b.SSL_set_ex_data(ssl_, 0, this);
    b.SSL_set_accept_state(ssl_);
}

TlsSession::~TlsSession() { Boring::api()->SSL_free(ssl_); }

int TlsSession::verifyClient(ssl_st *ssl, quint8 *alert)
{
    const Boring::Api &b = *Boring::api();
    auto *self = static_cast<TlsSession *>(b.SSL_get_ex_data(ssl, 0));
    if (!self->check_)
        return ssl_verify_ok;
    X509 *certificate = b.SSL_get_peer_certificate(ssl);
    EVP_PKEY *key = certificate ? b.X509_get_pubkey(certificate) : nullptr;
    const RSA *rsa = key ? b.EVP_PKEY_get0_RSA(key) : nullptr;
    QByteArray modulus;
    if (rsa) {
        const BIGNUM *n = b.RSA_get0_n(rsa);
        modulus.resize(b.BN_num_bytes(n));
        b.BN_bn2bin(n, reinterpret_cast<uint8_t *>(modulus.data()));
    }
    if (key)
        b.EVP_PKEY_free(key);
    if (certificate)
        b.X509_free(certificate);
    if (!modulus.isEmpty() && self->check_(modulus))
        return ssl_verify_ok;
    *alert = SSL_AD_CERTIFICATE_UNKNOWN;
    self->error_ = QStringLiteral("a client key the TV never paired");
    return ssl_verify_invalid;
}

bool TlsSession::fail(const QString &what)
{
    failed_ = true;
    if (error_.isEmpty())
        error_ = what;
    return false;
}

bool TlsSession::feed(const QByteArray &bytes)
{
    if (failed_)
        return false;
    const Boring::Api &b = *Boring::api();
    if (!bytes.isEmpty())
        b.BIO_write(static_cast<BIO *>(in_), bytes.constData(), int(bytes.size()));
    if (!established_) {
        const int r = b.SSL_do_handshake(ssl_);
        if (r != 1) {
            if (b.SSL_get_error(ssl_, r) == SSL_ERROR_WANT_READ)
                return true;
            return fail(QStringLiteral("TLS handshake failed: ") + b.lastError());
        }
        established_ = true;
    }
    char buffer[16384];
    for (;;) {
        const int n = b.SSL_read(ssl_, buffer, sizeof buffer);
        if (n > 0) {
            plain_.append(buffer, n);
            continue;
        }
        const int e = b.SSL_get_error(ssl_, n);
        if (e == SSL_ERROR_WANT_READ)
            return true;
        if (e == SSL_ERROR_ZERO_RETURN)
            return fail(QStringLiteral("the peer closed TLS"));
        return fail(QStringLiteral("TLS read failed: ") + b.lastError());
    }
}

void TlsSession::write(const QByteArray &plain)
{
    if (failed_ || !established_ || plain.isEmpty())
        return;
    const Boring::Api &b = *Boring::api();
    if (b.SSL_write(ssl_, plain.constData(), int(plain.size())) <= 0)
        fail(QStringLiteral("TLS write failed: ") + b.lastError());
}

QByteArray TlsSession::takePlain() { return std::exchange(plain_, {}); }

QByteArray TlsSession::takeOutput()
{
    const Boring::Api &b = *Boring::api();
    BIO *out = static_cast<BIO *>(out_);
    QByteArray bytes(qsizetype(b.BIO_ctrl_pending(out)), Qt::Uninitialized);
    if (!bytes.isEmpty())
        bytes.resize(std::max(0, b.BIO_read(out, bytes.data(), int(bytes.size()))));
    return bytes;
}

QByteArray TlsSession::exportKeyingMaterial(const QByteArray &label, int size) const
{
    if (!established_)
        return {};
    QByteArray material(size, '\0');
    if (!Boring::api()->SSL_export_keying_material(ssl_, reinterpret_cast<uint8_t *>(material.data()), size_t(size),
                                                   label.constData(), size_t(label.size()), nullptr, 0, 0))
        return {};
    return material;
}

}
