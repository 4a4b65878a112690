#include "UpdateReply.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace UpdateReply {

std::optional<Offer> read(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonObject root = document.object();
    const QJsonValue data = root.value(QLatin1String("data"));
    if (!document.isObject() || root.value(QLatin1String("ok")) != QJsonValue(true) || !data.isObject())
        return std::nullopt;
    const QJsonObject fields = data.toObject();
    const QJsonValue version = fields.value(QLatin1String("version"));
    const QJsonValue link = fields.value(QLatin1String("url"));
    if (!version.isString() || !link.isString() || link.toString().isEmpty())
        return std::nullopt;
    const QJsonValue notes = fields.value(QLatin1String("notes"));
    const QJsonValue force = fields.value(QLatin1String("force"));
    return Offer{version.toString(), link.toString(), notes.isString() ? notes.toString() : QString(),
                 force.isBool() && force.toBool()};
}

}
