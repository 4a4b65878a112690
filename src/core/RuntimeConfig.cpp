#include "RuntimeConfig.h"

#include "BuildSettings.h"

namespace RuntimeConfig {

namespace {
QString envOr(const char *name, const char *built)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString::fromUtf8(built) : value;
}
}

QString webBase() { return envOr("BR_WEB_BASE", BuildSettings::webBase); }
QString aiBase() { return envOr("BR_AI_BASE", BuildSettings::aiBase); }
QString adBlockDnsHost() { return envOr("BR_ADBLOCK_DNS_HOST", BuildSettings::adBlockDnsHost); }
QString updatePublicKey()
{
    if (!BuildSettings::keyOverrideAllowed)
        return QString::fromUtf8(BuildSettings::updatePublicKey);
    return envOr("BR_UPDATE_PUBKEY", BuildSettings::updatePublicKey);
}
QString topUpUrl() { return envOr("BR_TOPUP_URL", BuildSettings::topUpUrl); }
QString currentVersion() { return QString::fromUtf8(BuildSettings::version); }

}
