#pragma once
#include <QJsonObject>
#include <QString>
#include <QCoroTask>

#include "StudyConfig.h"
#include "core/Outcome.h"

class QNetworkAccessManager;

// The AI chat service (OpenAI-compatible): question generation and the
// billing queries. Holds no app state; a failure's message is shown to the
// parent unchanged, and a refused key (401) says so in its `why`.
namespace AI {

// Time limits, in milliseconds; tests shorten them.
struct Limits {
    int chatMs = 120000;
    int billingMs = 20000;
};
Limits &limits();

QString baseURL(); // ends in the version segment, e.g. https://api.deepseek.com/v1
extern const QString systemPrompt;

// One chat completion: POST baseURL/chat/completions with `body` and the key;
// the reply's first message content, or why there is none in the parent's
// words (a transfer that failed says so in its `why`: Why::noAnswer).
QCoro::Task<Result<QString>> chat(QNetworkAccessManager &network, QString apiKey, QJsonObject body, int limitMs,
                                  qint64 mostBytes);

// Asks for a configuration written from the parent's request and parses it.
QCoro::Task<Result<StudyConfig>> requestConfig(QNetworkAccessManager &network, QString apiKey, QString model,
                                               QString request);

// GET baseURL/path with the key; the reply's top-level JSON object.
QCoro::Task<Result<QJsonObject>> billing(QNetworkAccessManager &network, QString key, QString path);

}
