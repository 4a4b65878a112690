#include "StudyConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QString StudyConfig::summary() const
{
    const QString source = questions.isEmpty() ? QStringLiteral("本机出题")
                                               : QString::number(questions.size()) + QStringLiteral(" 道自定义题");
    return source + QStringLiteral(" · 每次 ") + QString::number(target) + QStringLiteral(" 题 · 看 ")
        + QString::number(minutes) + QStringLiteral(" 分钟");
}

QString StudyConfig::jsonString() const
{
    // QJsonObject keeps its keys sorted and the compact writer emits non-ASCII
    // characters as raw UTF-8, which is exactly the document Brevant expects.
    QJsonObject root{
        {QStringLiteral("version"), version},
        {QStringLiteral("title"), title},
        {QStringLiteral("mode"), questions.isEmpty() ? mode : QStringLiteral("custom")},
        {QStringLiteral("level"), level},
        {QStringLiteral("target"), target},
        {QStringLiteral("minutes"), minutes},
        {QStringLiteral("pin"), pin},
    };
    if (!questions.isEmpty()) {
        QJsonArray items;
        for (const QuizItem &item : questions) {
            items.append(QJsonObject{
                {QStringLiteral("q"), item.prompt},
                {QStringLiteral("options"), QJsonArray::fromStringList(item.options)},
                {QStringLiteral("answer"), item.answer},
                {QStringLiteral("pinyin"), item.pinyin},
            });
        }
        root.insert(QStringLiteral("questions"), items);
    }
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Compact);
    return bytes.isEmpty() ? QStringLiteral("{}") : QString::fromUtf8(bytes);
}
