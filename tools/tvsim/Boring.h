#pragma once
#include <openssl/aead.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/curve25519.h>
#include <openssl/digest.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hkdf.h>
#include <openssl/rsa.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <QString>

// Debian's BoringSSL (the one its adb is built on: the same SPAKE2, the same
// TLS 1.3), loaded privately. Its functions carry OpenSSL's names without
// symbol versions, and Qt's TLS plugin brings OpenSSL into the process: linked
// normally, either library's calls could land in the other. Loaded with
// RTLD_LOCAL (and RTLD_DEEPBIND), each keeps to its own. Only the sources that
// speak TLS or pairing include this header (built with BoringSSL's headers
// first on the include path).
namespace TvSim::Boring {

#define TVSIM_BORING_FUNCTIONS(X)                                                                                      \
    X(TLS_method) X(SSL_CTX_new) X(SSL_CTX_free) X(SSL_CTX_set_min_proto_version) X(SSL_CTX_set_max_proto_version)   \
    X(SSL_CTX_use_certificate) X(SSL_CTX_use_PrivateKey) X(SSL_CTX_set_custom_verify)                               \
    X(SSL_new) X(SSL_free) X(SSL_set_bio) X(SSL_set_accept_state) X(SSL_do_handshake) X(SSL_is_init_finished)         \
    X(SSL_read) X(SSL_write) X(SSL_get_error) X(SSL_export_keying_material) X(SSL_set_ex_data) X(SSL_get_ex_data)     \
    X(SSL_get_peer_certificate) X(BIO_new) X(BIO_s_mem) X(BIO_read) X(BIO_write) X(BIO_ctrl_pending)                  \
    X(X509_new) X(X509_free) X(X509_set_version) X(X509_get_serialNumber) X(ASN1_INTEGER_set) X(X509_getm_notBefore)   \
    X(X509_getm_notAfter) X(X509_gmtime_adj) X(X509_set_pubkey) X(X509_get_subject_name) X(X509_NAME_add_entry_by_txt) \
    X(X509_set_issuer_name) X(X509_sign) X(X509_get_pubkey) X(EVP_PKEY_new) X(EVP_PKEY_free) X(EVP_PKEY_assign_RSA)    \
    X(EVP_PKEY_get0_RSA) X(RSA_new) X(RSA_free) X(RSA_generate_key_ex) X(RSA_get0_n) X(BN_new) X(BN_free)              \
    X(BN_set_word) X(BN_num_bytes) X(BN_bn2bin) X(EVP_sha256) X(HKDF) X(EVP_aead_aes_128_gcm) X(EVP_AEAD_CTX_new)       \
    X(EVP_AEAD_CTX_free) X(EVP_AEAD_CTX_seal) X(EVP_AEAD_CTX_open) X(SPAKE2_CTX_new) X(SPAKE2_CTX_free)                 \
    X(SPAKE2_generate_msg) X(SPAKE2_process_msg) X(ERR_get_error) X(ERR_error_string_n) X(ERR_clear_error)

struct Api {
#define TVSIM_BORING_POINTER(name) decltype(&::name) name = nullptr;
    TVSIM_BORING_FUNCTIONS(TVSIM_BORING_POINTER)
#undef TVSIM_BORING_POINTER

    // The last error on this thread's BoringSSL queue, as text (emptied).
    QString lastError() const;
};

// The library, loaded on first use; null when it cannot be (see loadError()).
const Api *api();
QString loadError();

}
