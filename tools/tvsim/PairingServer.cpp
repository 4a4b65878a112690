#include "PairingServer.h"

#include <QTcpSocket>
#include <QtEndian>
#include <functional>
#include <optional>
#include <utility>

#include "Boring.h"

namespace TvSim {

namespace {

// adb's pairing frames: version, type, big-endian payload length.
constexpr quint8 kFrameVersion = 1;
constexpr quint8 kSpake2Message = 0;
constexpr quint8 kPeerInfo = 1;
constexpr int kHeaderSize = 6;
constexpr quint32 kMaxPayload = 16384;
// PeerInfo: one type byte and its data, NUL padded to 8192 bytes.
constexpr int kPeerInfoSize = 8192;
constexpr quint8 kRsaPublicKey = 0;
constexpr quint8 kDeviceGuid = 1;
constexpr int kKeyingMaterialSize = 64;

// The names SPAKE2 binds in, with their terminating NUL as adb passes them.
const QByteArray kClientName("adb pair client", 16);
const QByteArray kServerName("adb pair server", 16);
const QByteArray kExporterLabel("adb-label", 10);
const char kKeyInfo[] = "adb pairing_auth aes-128-gcm key";

const uint8_t *bytes(const QByteArray &a) { return reinterpret_cast<const uint8_t *>(a.constData()); }
uint8_t *bytes(QByteArray &a) { return reinterpret_cast<uint8_t *>(a.data()); }

// The pairing's key: SPAKE2 as the server ("bob"), then AES-128-GCM with a
// key taken from it by HKDF-SHA256, nonces counting up from 0 in each direction.
class PairingCipher {
public:
    explicit PairingCipher(const QByteArray &password) : b_(*Boring::api())
    {
        spake_ = b_.SPAKE2_CTX_new(spake2_role_bob, bytes(kServerName), size_t(kServerName.size()),
                                   bytes(kClientName), size_t(kClientName.size()));
        QByteArray msg(SPAKE2_MAX_MSG_SIZE, '\0');
        size_t size = 0;
        if (spake_ && b_.SPAKE2_generate_msg(spake_, bytes(msg), &size, size_t(msg.size()), bytes(password),
                                             size_t(password.size())))
            message_ = msg.left(qsizetype(size));
    }
    ~PairingCipher()
    {
        if (aead_)
            b_.EVP_AEAD_CTX_free(aead_);
        if (spake_)
            b_.SPAKE2_CTX_free(spake_);
    }
    PairingCipher(const PairingCipher &) = delete;
    PairingCipher &operator=(const PairingCipher &) = delete;

    QByteArray message() const { return message_; }

    bool takeTheirs(const QByteArray &theirs)
    {
        uint8_t key[SPAKE2_MAX_KEY_SIZE];
        size_t size = 0;
        if (!b_.SPAKE2_process_msg(spake_, key, &size, sizeof key, bytes(theirs), size_t(theirs.size())))
            return false;
        uint8_t aesKey[16];
        if (!b_.HKDF(aesKey, sizeof aesKey, b_.EVP_sha256(), key, size, nullptr, 0,
                     reinterpret_cast<const uint8_t *>(kKeyInfo), sizeof kKeyInfo - 1))
            return false;
        aead_ = b_.EVP_AEAD_CTX_new(b_.EVP_aead_aes_128_gcm(), aesKey, sizeof aesKey, EVP_AEAD_DEFAULT_TAG_LENGTH);
        return aead_ != nullptr;
    }

    QByteArray seal(const QByteArray &plain)
    {
        QByteArray out(plain.size() + EVP_AEAD_MAX_OVERHEAD, '\0');
        size_t size = 0;
        const QByteArray n = nonce(sealed_++);
        if (!b_.EVP_AEAD_CTX_seal(aead_, bytes(out), &size, size_t(out.size()), bytes(n), size_t(n.size()),
                                  bytes(plain), size_t(plain.size()), nullptr, 0))
            return {};
        return out.left(qsizetype(size));
    }

    std::optional<QByteArray> open(const QByteArray &sealed)
    {
        QByteArray out(sealed.size(), '\0');
        size_t size = 0;
        const QByteArray n = nonce(opened_++);
        if (!b_.EVP_AEAD_CTX_open(aead_, bytes(out), &size, size_t(out.size()), bytes(n), size_t(n.size()),
                                  bytes(sealed), size_t(sealed.size()), nullptr, 0)) {
            b_.ERR_clear_error();
            return std::nullopt;
        }
        return out.left(qsizetype(size));
    }

private:
    static QByteArray nonce(quint64 counter)
    {
        QByteArray n(12, '\0');
        qToLittleEndian(counter, n.data());
        return n;
    }

    const Boring::Api &b_;
    SPAKE2_CTX *spake_ = nullptr;
    EVP_AEAD_CTX *aead_ = nullptr;
    QByteArray message_;
    quint64 sealed_ = 0, opened_ = 0;
};

}

// One computer at the pairing port. The TV sends before it reads at each
// step: its SPAKE2 message, then its peer info (so its guid goes out even to
// a wrong code, which the computer then fails to decrypt).
class PairingSession : public QObject {
public:
    using Done = std::function<void(bool paired, const QByteArray &keyOrReason)>;

    PairingSession(QTcpSocket *socket, std::shared_ptr<TlsIdentity> identity, QByteArray code, QByteArray guid,
                   Done done, QObject *parent)
        : QObject(parent), socket_(socket), tls_(std::move(identity)), code_(std::move(code)), guid_(std::move(guid)),
          done_(std::move(done))
    {
        socket_->setParent(this);
        QObject::connect(socket_, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        QObject::connect(socket_, &QTcpSocket::disconnected, this, [this] {
            end(false, "the computer closed the connection");
            deleteLater();
        });
    }

    bool succeeded() const { return succeeded_; }
    void cut() // not reported: the screen that counts failures is gone
    {
        ended_ = true;
        stage_ = Stage::Over;
        socket_->abort();
        deleteLater();
    }

private:
    enum class Stage { Handshake, TheirMessage, TheirInfo, Over };

    void onReadyRead()
    {
        if (stage_ == Stage::Over) {
            socket_->readAll();
            return;
        }
        const bool ok = tls_.feed(socket_->readAll());
        if (ok && stage_ == Stage::Handshake && tls_.established())
            begin();
        inbox_.append(tls_.takePlain());
        while (ok && stage_ != Stage::Over && takeFrame()) {
        }
        flush();
        if (!ok)
            fail(tls_.error().toUtf8());
    }

    void begin()
    {
        const QByteArray material = tls_.exportKeyingMaterial(kExporterLabel, kKeyingMaterialSize);
        cipher_ = std::make_unique<PairingCipher>(code_ + material);
        if (material.isEmpty() || cipher_->message().isEmpty())
            return fail("no SPAKE2 message");
        stage_ = Stage::TheirMessage;
        sendFrame(kSpake2Message, cipher_->message());
    }

    // One whole frame off the front of the inbox; false when none is there yet.
    bool takeFrame()
    {
        if (inbox_.size() < kHeaderSize)
            return false;
        const quint8 version = quint8(inbox_.at(0));
        const quint8 type = quint8(inbox_.at(1));
        const quint32 length = qFromBigEndian<quint32>(inbox_.constData() + 2);
        if (version != kFrameVersion || length == 0 || length > kMaxPayload) {
            fail("a broken frame header");
            return false;
        }
        if (inbox_.size() < kHeaderSize + qsizetype(length))
            return false;
        const QByteArray payload = inbox_.mid(kHeaderSize, length);
        inbox_.remove(0, kHeaderSize + length);
        if (stage_ == Stage::TheirMessage)
            onTheirMessage(type, payload);
        else if (stage_ == Stage::TheirInfo)
            onTheirInfo(type, payload);
        return true;
    }

    void onTheirMessage(quint8 type, const QByteArray &payload)
    {
        if (type != kSpake2Message || !cipher_->takeTheirs(payload))
            return fail("a bad SPAKE2 message");
        QByteArray info(kPeerInfoSize, '\0');
        info[0] = char(kDeviceGuid);
        info.replace(1, guid_.size(), guid_);
        stage_ = Stage::TheirInfo;
        sendFrame(kPeerInfo, cipher_->seal(info));
    }

    void onTheirInfo(quint8 type, const QByteArray &payload)
    {
        const std::optional<QByteArray> info = type == kPeerInfo ? cipher_->open(payload) : std::nullopt;
        if (!info)
            return fail("the peer info does not decrypt: a wrong code");
        if (info->size() != kPeerInfoSize || quint8(info->at(0)) != kRsaPublicKey)
            return fail("peer info without a public key");
        const QByteArray key = info->mid(1, info->indexOf('\0', 1) - 1).trimmed();
        if (key.isEmpty())
            return fail("an empty public key");
        end(true, key);
        flush();
        socket_->disconnectFromHost(); // may report the disconnection at once
    }

    void sendFrame(quint8 type, const QByteArray &payload)
    {
        QByteArray frame(kHeaderSize, '\0');
        frame[0] = char(kFrameVersion);
        frame[1] = char(type);
        qToBigEndian(quint32(payload.size()), frame.data() + 2);
        tls_.write(frame + payload);
    }

    void flush()
    {
        if (const QByteArray out = tls_.takeOutput(); !out.isEmpty())
            socket_->write(out);
    }

    void fail(const QByteArray &reason)
    {
        if (stage_ == Stage::Over)
            return;
        end(false, reason);
        flush(); // a TLS alert, when there is one
        socket_->disconnectFromHost();
    }

    void end(bool paired, const QByteArray &keyOrReason)
    {
        if (std::exchange(ended_, true))
            return;
        stage_ = Stage::Over;
        succeeded_ = paired;
        done_(paired, keyOrReason);
    }

    QTcpSocket *socket_;
    TlsSession tls_;
    QByteArray code_, guid_;
    Done done_;
    std::unique_ptr<PairingCipher> cipher_;
    QByteArray inbox_;
    Stage stage_ = Stage::Handshake;
    bool ended_ = false;
    bool succeeded_ = false;
};

PairingServer::PairingServer(QObject *parent) : QObject(parent)
{
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            sessions_.removeAll(nullptr);
            if (sessions_.size() >= kMaxAtOnce) {
                socket->abort();
                socket->deleteLater();
                emit failed(QStringLiteral("too many pairing connections at once"));
                continue;
            }
            sessions_.append(new PairingSession(socket, identity_, code_, guid_, [this](bool ok, const QByteArray &keyOrReason) {
                // Queued: the session is still unwinding, and a success closes the screen.
                QMetaObject::invokeMethod(this, [this, ok, keyOrReason] {
                    if (ok)
                        emit paired(keyOrReason);
                    else
                        emit failed(QString::fromUtf8(keyOrReason));
                }, Qt::QueuedConnection);
            }, this));
        }
    });
}

PairingServer::~PairingServer() = default;

bool PairingServer::open(const QHostAddress &address, std::shared_ptr<TlsIdentity> identity, const QByteArray &code,
                         const QByteArray &guid)
{
    close();
    identity_ = std::move(identity);
    code_ = code;
    guid_ = guid;
    return server_.listen(address, 0);
}

void PairingServer::close()
{
    server_.close();
    for (const QPointer<PairingSession> &session : std::exchange(sessions_, {}))
        if (session && !session->succeeded())
            session->cut();
}

}
