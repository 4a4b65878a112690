#include "PlannerData.h"

#include <QJsonArray>

#include "core/TextUtil.h"

namespace PlannerData {

namespace {
constexpr qsizetype kLongestModel = 40;
}

QJsonObject tv(const AgentService::Device &device)
{
    QString model;
    for (const QChar c : device.model)
        if (c.isPrint())
            model += c;
    model = TextUtil::firstGraphemes(model, kLongestModel);
    return QJsonObject{{"connected", device.connected},
                       {"model", model},
                       {"android", device.android},
                       {"installed", QJsonArray::fromStringList(device.installed)}};
}

QString historyLine(const AgentMsg &message)
{
    if (message.role != QLatin1String("result"))
        return message.text;
    const qsizetype reason = message.text.indexOf(QStringLiteral("："));
    return reason < 0 ? message.text : message.text.left(reason);
}

}
