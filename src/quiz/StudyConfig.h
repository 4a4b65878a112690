#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

// One multiple-choice question. `id` lives inside the app only.
struct QuizItem {
    QUuid id;
    QString prompt;
    QStringList options;
    qint64 answer = 0;
    QString pinyin;
    bool operator==(const QuizItem &) const = default;
};

// The quiz configuration handed to Brevant on the TV.
struct StudyConfig {
    qint64 version = 1;
    QString title = QStringLiteral("先做题，再看电视");
    QString mode = QStringLiteral("custom");
    qint64 level = 2;
    qint64 target = 5;
    qint64 minutes = 15;
    QString pin = QStringLiteral("5293");
    QList<QuizItem> questions;

    // One line for the parent, e.g. "本机出题 · 每次 5 题 · 看 15 分钟".
    QString summary() const;
    // The compact JSON document Brevant receives: keys sorted, UTF-8 unescaped.
    QString jsonString() const;

    bool operator==(const StudyConfig &) const = default;
};

// Sent in place of a configuration to give Brevant back its own arithmetic questions.
inline constexpr const char *kResetConfigDocument = R"({"version":1,"mode":"addsub100","questions":[]})";
