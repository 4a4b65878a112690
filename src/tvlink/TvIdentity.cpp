#include "TvIdentity.h"

#include "PairingAnswers.h"

namespace TvIdentity {

QString hostOf(const QString &serial)
{
    if (PairingAnswers::guidOfSerial(serial))
        return {};
    if (serial.startsWith(QLatin1Char('['))) // [fe80::1]:5555
        return serial.section(QLatin1Char(']'), 0, 0).mid(1);
    const qsizetype colon = serial.lastIndexOf(QLatin1Char(':'));
    return colon > 0 ? serial.left(colon) : QString();
}

bool sameTv(const QString &listed, const QString &wish, const Guids &guids)
{
    if (listed == wish)
        return true;
    const auto listedGuid = PairingAnswers::guidOfSerial(listed);
    const auto wishedGuid = PairingAnswers::guidOfSerial(wish);
    if (listedGuid && wishedGuid)
        return *listedGuid == *wishedGuid;
    if (listedGuid || wishedGuid) {
        const QString host = hostOf(listedGuid ? wish : listed);
        const QString known = guids.value(listedGuid ? *listedGuid : *wishedGuid);
        return !host.isEmpty() && known == host;
    }
    const QString host = hostOf(listed);
    if (host.isEmpty() || host != hostOf(wish))
        return false;
    for (auto it = guids.constBegin(); it != guids.constEnd(); ++it)
        if (it.value() == host)
            return true;
    return false;
}

}
