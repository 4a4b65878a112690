#include "AgentService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "PlannerData.h"

namespace AgentService {

namespace {
constexpr qsizetype kMessagesSent = 8;
}

int &timeoutMs()
{
    static int value = 60000;
    return value;
}

QNetworkRequest request(const QString &endpoint)
{
    QNetworkRequest request{QUrl(endpoint)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(timeoutMs());
    return request;
}

QByteArray body(const QList<AgentMsg> &messages, const Device &device)
{
    QJsonArray recent;
    for (const AgentMsg &m : messages.mid(std::max<qsizetype>(0, messages.size() - kMessagesSent)))
        recent.append(QJsonObject{{"role", m.role == QLatin1String("user") ? "user" : "assistant"},
                                  {"content", PlannerData::historyLine(m)}});
    return QJsonDocument(QJsonObject{{"messages", recent}, {"device", PlannerData::tv(device)}}).toJson(QJsonDocument::Compact);
}

}
