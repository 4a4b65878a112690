#pragma once
#include <QByteArray>

// The adb client's RSA keys as the TV sees them: the public key it offers
// (AUTH type 3: base64 of Android's RSAPublicKey layout, a space, "user@host")
// and its signature of the TV's 20-byte token (AUTH type 2).
namespace AdbKey {

// The key's base64 text, without the user name: what the TV stores.
QByteArray keyText(const QByteArray &offered);

// The key's RSA modulus, big-endian without leading zeros; empty when the
// text is no key. A client certificate made from the key carries the same.
QByteArray modulus(const QByteArray &key);

// Whether `signature` is the token signed with the private half of `key`
// (PKCS#1 v1.5 with the token as a SHA-1 digest, as adb signs it).
bool verify(const QByteArray &key, const QByteArray &token, const QByteArray &signature);

}
