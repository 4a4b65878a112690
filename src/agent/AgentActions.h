#pragma once
#include <QCoroTask>
#include <QJsonObject>
#include <QString>

class HelperModel;

// The actions the agent can name, mapped onto the model's operations, each
// answered with one line for the chat (empty for an unknown name).
namespace AgentActions {

QCoro::Task<QString> perform(HelperModel &model, QString name, QJsonObject args);

}
