#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

#include "core/Outcome.h"

// Signing and checking an app bundle folder. The signature is an Ed25519
// signature over a canonical manifest of every entry below the folder: its
// relative path, mode and SHA-256 (or, for a symbolic link, its target),
// sorted by path. The signature file itself is left out of the manifest.
namespace BundleSignature {

inline constexpr const char *signatureFileName = "signature.ed25519";

struct Manifest {
    QByteArray text;
    QString error; // why no manifest could be made (a link that leaves the bundle, an unreadable file)
};
Manifest manifest(const QString &bundlePath);

// Signs the bundle with a 64-byte secret key (hex) and writes the signature file.
Outcome sign(const QString &bundlePath, const QByteArray &secretKeyHex);

// Success when the bundle is intact and signed by the holder of
// `publicKeyHex`; otherwise a failure with the reason, for the parent.
Outcome verify(const QString &bundlePath, const QByteArray &publicKeyHex);

}
