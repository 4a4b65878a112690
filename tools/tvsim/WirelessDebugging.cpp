#include "WirelessDebugging.h"

#include <QRandomGenerator>

#include "AdbDevice.h"
#include "AdbKey.h"

namespace TvSim {

namespace {

QString randomText(int length, const char *alphabet)
{
    const int size = int(qstrlen(alphabet));
    QString text;
    for (int i = 0; i < length; ++i)
        text += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(size)]);
    return text;
}

}

WirelessDebugging::WirelessDebugging(TvState &tv, AdbDevice &device, QHostAddress address, QObject *parent)
    : QObject(parent), tv_(tv), device_(device), address_(std::move(address)), pairing_(this)
{
    const QString serialKey = QStringLiteral("ro.serialno");
    if (tv_.properties.value(serialKey).isEmpty())
        tv_.properties.insert(serialKey, randomText(8, "0123456789abcdef"));
    // adbd makes it once and keeps it: the TV is found by it again after a reboot.
    guid_ = QStringLiteral("adb-%1-%2").arg(tv_.properties.value(serialKey),
                                            randomText(6, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"));
    QObject::connect(&pairing_, &PairingServer::paired, this, &WirelessDebugging::onPaired);
    QObject::connect(&pairing_, &PairingServer::failed, this, &WirelessDebugging::onFailed);
}

quint16 WirelessDebugging::connectPort() const { return on_ && device_.online() ? device_.port() : 0; }

bool WirelessDebugging::setOn(bool on)
{
    if (!on) {
        const bool was = std::exchange(on_, false);
        pairing_.close();
        device_.setOnline(false);
        if (was)
            emit changed();
        return true;
    }
    if (on_)
        return true;
    if (!identity_ && !(identity_ = TlsIdentity::make(&error_)))
        return false;
    device_.setTls(identity_);
    if (!device_.relisten(address_)) {
        error_ = QStringLiteral("cannot listen on %1").arg(address_.toString());
        return false;
    }
    on_ = true;
    emit changed();
    return true;
}

bool WirelessDebugging::setPairing(bool on)
{
    if (!on) {
        const bool was = pairing_.isOpen();
        pairing_.close();
        if (was)
            emit changed();
        return true;
    }
    if (!on_) {
        error_ = QStringLiteral("wireless debugging is off");
        return false;
    }
    code_ = randomText(6, "0123456789");
    failures_ = 0;
    if (!pairing_.open(address_, identity_, code_.toLatin1(), guid_.toLatin1())) {
        error_ = QStringLiteral("cannot listen on %1").arg(address_.toString());
        return false;
    }
    emit changed();
    return true;
}

void WirelessDebugging::setCode(const QString &code)
{
    code_ = code;
    pairing_.setCode(code.toLatin1());
    emit changed();
}

void WirelessDebugging::keysForgotten()
{
    if (on_)
        device_.dropAll(); // a computer that comes back fails the handshake
}

void WirelessDebugging::onPaired(const QByteArray &publicKey)
{
    tv_.adbKeys.insert(AdbKey::keyText(publicKey));
    ++pairings_;
    emit paired(QString::fromLatin1(publicKey));
    setPairing(false);
}

void WirelessDebugging::onFailed(const QString &reason)
{
    emit pairingFailed(reason);
    if (pairing_.isOpen() && ++failures_ >= kFailuresAllowed)
        setPairing(false);
}

}
