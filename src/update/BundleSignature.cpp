#include "BundleSignature.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QUrl>
#include <sodium.h>
#include <sys/stat.h>

namespace BundleSignature {

namespace {

// A hex signature and a line break; anything much longer is not one.
constexpr qint64 kMaxSignatureBytes = 512;

bool sodiumReady() { return sodium_init() >= 0; }

QByteArray encodePath(const QString &path) { return QUrl::toPercentEncoding(path, "/"); }

std::optional<QByteArray> fromHex(const QByteArray &hex, qsizetype bytes)
{
    const QByteArray trimmed = hex.trimmed();
    if (trimmed.size() != bytes * 2)
        return std::nullopt;
    for (char c : trimmed)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    return QByteArray::fromHex(trimmed);
}

std::optional<QByteArray> sha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result().toHex();
}

enum class EntryKind { file, folder, link, other };

EntryKind kindOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return EntryKind::other;
    if (S_ISLNK(st.st_mode))
        return EntryKind::link;
    if (S_ISDIR(st.st_mode))
        return EntryKind::folder;
    if (S_ISREG(st.st_mode))
        return EntryKind::file;
    return EntryKind::other;
}

bool inside(const QString &root, const QString &path)
{
    const QString cleanRoot = QDir::cleanPath(root);
    const QString cleanPath = QDir::cleanPath(path);
    return cleanPath == cleanRoot || cleanPath.startsWith(cleanRoot + QLatin1Char('/'));
}

}

Manifest manifest(const QString &bundlePath)
{
    const QString root = QFileInfo(bundlePath).absoluteFilePath();
    QMap<QByteArray, QByteArray> lines; // sorted by encoded path
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString relative = QDir(root).relativeFilePath(path);
        // Looked at without following links: only folders, plain files and
        // links stay in a bundle; a pipe or a device would stall or flood the reader.
        const EntryKind kind = kindOf(path);
        if (kind == EntryKind::other)
            return {{}, QStringLiteral("新版本里有不是普通文件的东西：") + relative};
        if (relative == QLatin1String(signatureFileName))
            continue;
        const QByteArray name = encodePath(relative);
        // Owner, group and other bits only: the "user" bits depend on who looks.
        const QFileDevice::Permissions bits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
            | QFileDevice::WriteOther | QFileDevice::ExeOther;
        const QByteArray mode = QByteArray::number(uint(info.permissions() & bits), 16);
        if (kind == EntryKind::link) {
            const QString target = info.symLinkTarget();
            if (!inside(root, target))
                return {{}, QStringLiteral("新版本里有指向包外的链接：") + relative};
            lines.insert(name, "L " + name + ' ' + encodePath(QDir(root).relativeFilePath(target)));
        } else if (kind == EntryKind::folder) {
            lines.insert(name, "D " + name + ' ' + mode);
        } else {
            const auto digest = sha256(path);
            if (!digest)
                return {{}, QStringLiteral("读不了新版本里的文件：") + relative};
            lines.insert(name, "F " + name + ' ' + mode + ' ' + *digest);
        }
    }
    QByteArray text;
    for (const QByteArray &line : lines)
        text += line + '\n';
    return {text, {}};
}

Outcome sign(const QString &bundlePath, const QByteArray &secretKeyHex)
{
    const auto secret = fromHex(secretKeyHex, crypto_sign_SECRETKEYBYTES);
    if (!sodiumReady() || !secret)
        return Outcome::failure(QStringLiteral("the secret key must be %1 hex digits").arg(crypto_sign_SECRETKEYBYTES * 2));
    const Manifest m = manifest(bundlePath);
    if (!m.error.isEmpty())
        return Outcome::failure(m.error);
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(m.text.constData()), quint64(m.text.size()),
                         reinterpret_cast<const unsigned char *>(secret->constData()));
    QFile file(QDir(bundlePath).filePath(QLatin1String(signatureFileName)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(signature.toHex() + '\n') < 0)
        return Outcome::failure(file.errorString());
    return Outcome::success();
}

Outcome verify(const QString &bundlePath, const QByteArray &publicKeyHex)
{
    const auto publicKey = fromHex(publicKeyHex, crypto_sign_PUBLICKEYBYTES);
    if (!sodiumReady() || !publicKey)
        return Outcome::failure(QStringLiteral("这个版本没有内置发布者公钥，不能自动更新"));
    const QString signaturePath = QDir(bundlePath).filePath(QLatin1String(signatureFileName));
    const EntryKind kind = kindOf(signaturePath);
    if (kind != EntryKind::file) {
        if (!QFileInfo(signaturePath).isSymLink() && !QFileInfo::exists(signaturePath))
            return Outcome::failure(QStringLiteral("新版本没有签名"));
        return Outcome::failure(QStringLiteral("新版本的签名格式不对"));
    }
    QFile file(signaturePath);
    if (QFileInfo(signaturePath).size() > kMaxSignatureBytes || !file.open(QIODevice::ReadOnly))
        return Outcome::failure(QStringLiteral("新版本的签名格式不对"));
    const auto signature = fromHex(file.read(kMaxSignatureBytes), crypto_sign_BYTES);
    if (!signature)
        return Outcome::failure(QStringLiteral("新版本的签名格式不对"));
    const Manifest m = manifest(bundlePath);
    if (!m.error.isEmpty())
        return Outcome::failure(m.error);
    const int result = crypto_sign_verify_detached(
        reinterpret_cast<const unsigned char *>(signature->constData()),
        reinterpret_cast<const unsigned char *>(m.text.constData()), quint64(m.text.size()),
        reinterpret_cast<const unsigned char *>(publicKey->constData()));
    if (result != 0)
        return Outcome::failure(QStringLiteral("新版本的签名校验不通过（不是发布者签的，或签名后被改过）"));
    return Outcome::success();
}

}
