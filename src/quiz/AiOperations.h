#pragma once
#include <QCoroTask>
#include <QString>
#include <optional>

#include "StudyConfig.h"
#include "core/Outcome.h"

class QNetworkAccessManager;

// What the app asks of the AI service: the key's balance and a question bank
// written from the parent's request. Each call returns what the window shows.
namespace AiOperations {

// The trial key shipped in the resources' info.json; empty when there is none.
QString trialKey(const QString &resourcesDir);

struct Balance {
    std::optional<double> balanceUSD;
    std::optional<double> usedUSD; // set only when the balance was read
};
// `key` must not be empty. A failure's message is the balance box's short
// text; a refused key says so in its `why`. A value means the service took
// the key, even when it gave no figure.
QCoro::Task<Result<Balance>> readBalance(QNetworkAccessManager &network, QString key);

// A refused key (401) says so in the failure's `why`.
QCoro::Task<Result<StudyConfig>> writeQuestions(QNetworkAccessManager &network, QString key, QString model,
                                                QString request);

}
