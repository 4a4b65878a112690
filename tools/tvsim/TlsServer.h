#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

struct ssl_ctx_st;
struct ssl_st;

namespace TvSim {

// The TV's certificate on both wireless debugging ports: self-signed RSA 2048,
// made when wireless debugging first comes on.
class TlsIdentity {
public:
    static std::shared_ptr<TlsIdentity> make(QString *error);
    ~TlsIdentity();
    TlsIdentity(const TlsIdentity &) = delete;
    TlsIdentity &operator=(const TlsIdentity &) = delete;

private:
    TlsIdentity() = default;
    friend class TlsSession;
    ssl_ctx_st *context_ = nullptr;
};

// The client certificate's RSA key, as its modulus (big-endian, no leading
// zeros): whether it may finish the handshake.
using ClientKeyCheck = std::function<bool(const QByteArray &modulus)>;

// The TV's side of one TLS 1.3 connection (adbd's: a client certificate is
// required), over bytes its owner carries: what arrives goes in through
// feed(), what is to be sent comes out of takeOutput(). No I/O of its own.
class TlsSession {
public:
    // An empty check accepts any client certificate (the pairing port).
    TlsSession(std::shared_ptr<TlsIdentity> identity, ClientKeyCheck check = {});
    ~TlsSession();
    TlsSession(const TlsSession &) = delete;
    TlsSession &operator=(const TlsSession &) = delete;

    // Bytes from the peer. False once TLS has failed or the peer closed it;
    // takeOutput() may still hold the alert to send.
    bool feed(const QByteArray &bytes);
    void write(const QByteArray &plain);
    QByteArray takePlain();  // application bytes decrypted so far
    QByteArray takeOutput(); // TLS records to send to the peer
    bool established() const { return established_; }
    QString error() const { return error_; }

    // RFC 5705 keying material; empty before the handshake is done.
    QByteArray exportKeyingMaterial(const QByteArray &label, int size) const;

private:
    friend class TlsIdentity;
    static int verifyClient(ssl_st *ssl, quint8 *alert);
    bool fail(const QString &what);

    std::shared_ptr<TlsIdentity> identity_;
    ClientKeyCheck check_;
    ssl_st *ssl_ = nullptr;
    void *in_ = nullptr;  // BIO: the peer's bytes for BoringSSL
    void *out_ = nullptr; // BIO: BoringSSL's records for the peer
    QByteArray plain_;
    bool established_ = false;
    bool failed_ = false;
    QString error_;
};

}
