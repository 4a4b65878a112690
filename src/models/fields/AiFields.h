#pragma once
#include <QString>
#include <optional>

#include "Fields.h"
#include "quiz/StudyConfig.h"

// The AI key and model, its balance, and the questions it wrote.
#define QRL_AI_FIELDS(X)                                                                           \
    X(QString, apiKey, QString())                                                                  \
    X(QString, aiModel, QStringLiteral("deepseek-chat"))                                           \
    X(QString, requestText, QStringLiteral("把题目改成 100 以内加减法，每次 8 题，看 20 分钟"))    \
    X(std::optional<StudyConfig>, generated, std::nullopt)                                        \
    X(bool, generating, false)                                                                     \
    X(std::optional<double>, balanceUSD, std::nullopt)                                            \
    X(std::optional<double>, usedUSD, std::nullopt)                                               \
    X(std::optional<QString>, balanceError, std::nullopt)                                         \
    X(bool, balanceQuerying, false)                                                                \
    X(bool, keyInvalid, false)                                                                     \
    X(bool, showRecharge, false)

struct AiFields {
    QRL_AI_FIELDS(QRL_DECLARE_FIELD)
};
