// quorrel-sign: signs a Quorrel.app bundle for self-update.
//
//   quorrel-sign keygen           prints a new key pair (public and secret, hex)
//   quorrel-sign sign BUNDLE      signs BUNDLE with the secret key in QUORREL_SIGNING_KEY
//   quorrel-sign verify BUNDLE    checks BUNDLE against the public key in QUORREL_PUBLIC_KEY
//
// The secret key is taken from the environment only; it is never written anywhere.
#include <QCoreApplication>
#include <QTextStream>
#include <sodium.h>

#include "update/BundleSignature.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);
    if (command == "keygen" && sodium_init() >= 0) {
        unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(pk, sk);
        out << "public " << QByteArray(reinterpret_cast<char *>(pk), sizeof pk).toHex() << Qt::endl
            << "secret " << QByteArray(reinterpret_cast<char *>(sk), sizeof sk).toHex() << Qt::endl;
        sodium_memzero(sk, sizeof sk);
        return 0;
    }
    if (command == "sign" && args.size() == 2) {
        if (const Outcome signedBundle = BundleSignature::sign(args[1], qgetenv("QUORREL_SIGNING_KEY")); !signedBundle.ok) {
            err << "quorrel-sign: " << signedBundle.message << Qt::endl;
            return 1;
        }
        return 0;
    }
    if (command == "verify" && args.size() == 2) {
        if (const Outcome verified = BundleSignature::verify(args[1], qgetenv("QUORREL_PUBLIC_KEY")); !verified.ok) {
            err << "quorrel-sign: " << verified.message << Qt::endl;
            return 1;
        }
        out << "ok" << Qt::endl;
        return 0;
    }
    err << "usage: quorrel-sign keygen | sign BUNDLE | verify BUNDLE" << Qt::endl;
    return 2;
}
