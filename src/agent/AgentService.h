#pragma once
#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QStringList>

#include "AgentDevice.h"
#include "AgentMsg.h"

// The maker's agent service: what one sentence sends it.
namespace AgentService {

// Time limit of one agent request, in milliseconds; tests shorten it.
int &timeoutMs();

// The request to `endpoint`, and its body: the last few chat lines and the TV.
QNetworkRequest request(const QString &endpoint);
QByteArray body(const QList<AgentMsg> &messages, const Device &device);

}
