#include "BundleSignature.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QUrl>
#include <sodium.h>

namespace BundleSignature {

namespace {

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
        if (relative == QLatin1String(signatureFileName))
            continue;
        const QByteArray name = encodePath(relative);
        // Owner, group and other bits only: the "user" bits depend on who looks.
        const QFileDevice::Permissions bits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
            | QFileDevice::WriteOther | QFileDevice::ExeOther;
        const QByteArray mode = QByteArray::number(uint(info.permissions() & bits), 16);
        if (info.isSymLink()) {
            const QString target = info.symLinkTarget();
            if (!inside(root, target))
                return {{}, QStringLiteral("新版本里有指向包外的链接：") + relative};
            lines.insert(name, "L " + name + ' ' + encodePath(QDir(root).relativeFilePath(target)));
        } else if (info.isDir()) {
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

std::optional<QString> sign(const QString &bundlePath, const QByteArray &secretKeyHex)
{
    const auto secret = fromHex(secretKeyHex, crypto_sign_SECRETKEYBYTES);
    if (!sodiumReady() || !secret)
        return QStringLiteral("the secret key must be %1 hex digits").arg(crypto_sign_SECRETKEYBYTES * 2);
    const Manifest m = manifest(bundlePath);
    if (!m.error.isEmpty())
        return m.error;
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(m.text.constData()), quint64(m.text.size()),
                         reinterpret_cast<const unsigned char *>(secret->constData()));
    QFile file(QDir(bundlePath).filePath(QLatin1String(signatureFileName)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(signature.toHex() + '\n') < 0)
        return file.errorString();
    return std::nullopt;
}

std::optional<QString> verify(const QString &bundlePath, const QByteArray &publicKeyHex)
{
    const auto publicKey = fromHex(publicKeyHex, crypto_sign_PUBLICKEYBYTES);
    if (!sodiumReady() || !publicKey)
        return QStringLiteral("这个版本没有内置发布者公钥，不能自动更新");
    QFile file(QDir(bundlePath).filePath(QLatin1String(signatureFileName)));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("新版本没有签名");
    const auto signature = fromHex(file.readAll(), crypto_sign_BYTES);
    if (!signature)
        return QStringLiteral("新版本的签名格式不对");
    const Manifest m = manifest(bundlePath);
    if (!m.error.isEmpty())
        return m.error;
    const int result = crypto_sign_verify_detached(
        reinterpret_cast<const unsigned char *>(signature->constData()),
        reinterpret_cast<const unsigned char *>(m.text.constData()), quint64(m.text.size()),
        reinterpret_cast<const unsigned char *>(publicKey->constData()));
    if (result != 0)
        return QStringLiteral("新版本的签名校验不通过（不是发布者签的，或签名后被改过）");
    return std::nullopt;
}

}
