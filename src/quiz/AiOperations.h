#pragma once
#include <QCoroTask>
#include <QString>
#include <optional>

#include "StudyConfig.h"

class QNetworkAccessManager;

// What the app asks of the AI service: the key's balance and a question bank
// written from the parent's request. Each call returns what the window shows.
namespace AiOperations {

// The trial key shipped in the resources' info.json; empty when there is none.
QString trialKey(const QString &resourcesDir);

// A failure that is about the key or its credit: the parent is offered a top-up.
bool isAboutKeyOrCredit(const QString &message);

struct Balance {
    std::optional<bool> keyInvalid;     // what the service said of the key, when it said anything
    std::optional<double> balanceUSD;
    std::optional<double> usedUSD;      // set only when the balance was read
    std::optional<QString> error;       // the balance box's short failure text
};
// `key` must not be empty.
QCoro::Task<Balance> readBalance(QNetworkAccessManager &network, QString key);

struct Written {
    std::optional<StudyConfig> config;
    QString failure;           // the reason when there is no configuration
    bool keyRejected = false;  // the service answered 401
    bool aboutKeyOrCredit = false; // the failure is the key's or its credit's: offer a top-up
};
QCoro::Task<Written> writeQuestions(QNetworkAccessManager &network, QString key, QString model, QString request);

}
