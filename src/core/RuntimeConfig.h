#pragma once
#include <QString>

// Build-time settings, each overridable by an environment variable for
// automation and tests.
namespace RuntimeConfig {
QString webBase();          // BR_WEB_BASE
QString aiBase();           // BR_AI_BASE
QString adBlockDnsHost();   // BR_ADBLOCK_DNS_HOST
QString updatePublicKey();  // BR_UPDATE_PUBKEY (hex)
QString topUpUrl();         // BR_TOPUP_URL
QString currentVersion();   // the project version
}
