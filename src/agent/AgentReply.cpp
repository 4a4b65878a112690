#include "AgentReply.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace AgentReply {

std::optional<Reading> read(const QByteArray &body)
{
    const QJsonDocument answer = QJsonDocument::fromJson(body);
    const QJsonObject root = answer.object();
    if (!answer.isObject() || root.value(QLatin1String("ok")) != QJsonValue(true))
        return std::nullopt;
    Reading reading;
    const QJsonValue said = root.value(QLatin1String("reply"));
    if (said.isString() && !said.toString().isEmpty())
        reading.said = said.toString();
    const QJsonObject named = root.value(QLatin1String("action")).toObject();
    if (named.value(QLatin1String("name")).isString()) {
        reading.action = named.value(QLatin1String("name")).toString();
        reading.args = named.value(QLatin1String("args")).toObject();
    }
    return reading;
}

std::optional<QString> textArg(const QJsonObject &args, const char *key)
{
    const QJsonValue v = args.value(QLatin1String(key));
    return v.isString() ? std::optional(v.toString()) : std::nullopt;
}

std::optional<qint64> integerArg(const QJsonObject &args, const char *key)
{
    const QJsonValue v = args.value(QLatin1String(key));
    if (!v.isDouble())
        return std::nullopt;
    // toInteger answers 0 for a fraction and for a whole number too large for
    // 64 bits; either way it no longer equals the number sent.
    const qint64 whole = v.toInteger();
    if (double(whole) != v.toDouble())
        return std::nullopt;
    return whole;
}

}
