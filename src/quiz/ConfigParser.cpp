#include "ConfigParser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUuid>
#include <cmath>
#include <limits>

#include "core/TextUtil.h"
#include "tvlink/CmdResult.h"

namespace ConfigParser {

namespace {

constexpr qsizetype kMaxTitle = 40;
constexpr qsizetype kMaxPrompt = 80;
constexpr qsizetype kMaxOption = 40;

qint64 truncated(double d)
{
    constexpr double lo = double(std::numeric_limits<qint64>::min());
    constexpr double hi = double(std::numeric_limits<qint64>::max());
    if (d <= lo)
        return std::numeric_limits<qint64>::min();
    if (d >= hi)
        return std::numeric_limits<qint64>::max();
    return qint64(std::trunc(d));
}

// A number (or boolean) as the JSON writer renders it: 3, 2.5, 1e+30.
QString numberText(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    QByteArray rendered = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(rendered.mid(1, rendered.size() - 2));
}

qint64 clamp(qint64 v, qint64 lo, qint64 hi) { return v < lo ? lo : v > hi ? hi : v; }

std::optional<QString> readPin(const QJsonValue &pin)
{
    if (pin.isString()) {
        const QString text = pin.toString();
        const bool fourDigits = text.size() == 4
            && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
        if (fourDigits)
            return text;
    }
    if (pin.isDouble()) {
        const double n = pin.toDouble();
        if (n == std::trunc(n) && n >= 1000 && n <= 9999)
            return QString::number(qint64(n));
    }
    return std::nullopt;
}

std::optional<QJsonArray> arrayOfObjects(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array)
        if (!element.isObject())
            return std::nullopt;
    return array;
}

QStringList readOptions(const QJsonObject &item)
{
    QJsonValue source = item.value(QLatin1String("options"));
    if (!source.isArray())
        source = item.value(QLatin1String("choices"));
    QStringList options;
    for (const QJsonValue &entry : source.toArray()) {
        if (entry.isString())
            options.append(TextUtil::trimBlanks(entry.toString()));
        else if (entry.isDouble() || entry.isBool())
            options.append(numberText(entry));
    }
    return options;
}

bool wellFormedOptions(const QStringList &options)
{
    if (options.size() != 4 || QSet<QString>(options.cbegin(), options.cend()).size() != 4)
        return false;
    return std::all_of(options.cbegin(), options.cend(), [](const QString &option) {
        return !option.isEmpty() && TextUtil::graphemeCount(option) <= kMaxOption;
    });
}

std::optional<qint64> readAnswer(const QJsonObject &item, const QStringList &options)
{
    const QJsonValue answer = item.value(QLatin1String("answer"));
    const QJsonValue correct = item.value(QLatin1String("correct"));
    if (const auto index = intValue(answer))
        return index;
    if (const auto index = intValue(correct))
        return index;
    for (const QJsonValue &byText : {answer, correct}) {
        if (!byText.isString())
            continue;
        const qsizetype at = options.indexOf(TextUtil::trimBlanks(byText.toString()));
        if (at >= 0)
            return at;
    }
    return std::nullopt;
}

std::optional<QuizItem> readQuestion(const QJsonObject &item, const QSet<QString> &accepted)
{
    std::optional<QString> rawPrompt;
    for (const char *key : {"q", "prompt", "question"}) {
        const QJsonValue value = item.value(QLatin1String(key));
        if (value.isString()) {
            rawPrompt = value.toString();
            break;
        }
    }
    if (!rawPrompt)
        return std::nullopt;
    const QString prompt = TextUtil::trimBlanksAndLineBreaks(*rawPrompt);
    if (prompt.isEmpty() || TextUtil::graphemeCount(prompt) > kMaxPrompt || accepted.contains(prompt))
        return std::nullopt;

    const QStringList options = readOptions(item);
    if (!wellFormedOptions(options))
        return std::nullopt;
    const auto answer = readAnswer(item, options);
    if (!answer || *answer < 0 || *answer > 3)
        return std::nullopt;
    const QJsonValue pinyin = item.value(QLatin1String("pinyin"));
    return QuizItem{QUuid::createUuid(), prompt, options, *answer, pinyin.isString() ? pinyin.toString() : QString()};
}

}

QString extractJSON(const QString &text)
{
    const QString trimmed = TextUtil::trimBlanksAndLineBreaks(text);
    const qsizetype open = trimmed.indexOf(QLatin1Char('{'));
    const qsizetype close = trimmed.lastIndexOf(QLatin1Char('}'));
    if (open >= 0 && close >= 0 && open < close)
        return trimmed.mid(open, close - open + 1);
    return trimmed;
}

std::optional<qint64> intValue(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    if (value.isDouble()) {
        const QVariant v = value.toVariant();
        if (v.typeId() == QMetaType::LongLong)
            return v.toLongLong();
        return truncated(value.toDouble());
    }
    if (value.isString())
        return TextUtil::decimalInt64(TextUtil::trimBlanks(value.toString()));
    return std::nullopt;
}

Result<StudyConfig> parse(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(extractJSON(text).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Result<StudyConfig>::failed(QStringLiteral("AI 返回的内容不是合法 JSON，换个说法再试一次"));
    const QJsonObject root = document.object();

    StudyConfig config;
    const QJsonValue title = root.value(QLatin1String("title"));
    if (title.isString() && !TextUtil::trimBlanks(title.toString()).isEmpty())
        config.title = TextUtil::firstGraphemes(title.toString(), kMaxTitle);
    if (const auto pin = readPin(root.value(QLatin1String("pin"))))
        config.pin = *pin;
    if (const auto level = intValue(root.value(QLatin1String("level"))))
        config.level = clamp(*level, 1, 3);
    if (const auto target = intValue(root.value(QLatin1String("target"))))
        config.target = clamp(*target, 3, 20);
    if (const auto minutes = intValue(root.value(QLatin1String("minutes"))))
        config.minutes = clamp(*minutes, 3, 120);

    QString statedMode = QStringLiteral("custom");
    const QJsonValue mode = root.value(QLatin1String("mode"));
    if (mode.isString() && !mode.toString().isEmpty()) {
        config.mode = mode.toString();
        statedMode = config.mode;
    }

    QJsonArray list;
    for (const char *key : {"questions", "items", "bank"}) {
        if (const auto array = arrayOfObjects(root.value(QLatin1String(key)))) {
            list = *array;
            break;
        }
    }
    QSet<QString> accepted;
    for (const QJsonValue &element : list) {
        if (auto item = readQuestion(element.toObject(), accepted)) {
            accepted.insert(item->prompt);
            config.questions.append(*item);
        }
    }
    if (!config.questions.isEmpty())
        return Result<StudyConfig>::read(config);

    if (statedMode == QLatin1String("custom"))
        config.mode = QStringLiteral("addsub100");
    if (!root.contains(QLatin1String("target")) && !root.contains(QLatin1String("minutes")))
        return Result<StudyConfig>::failed(QStringLiteral("AI 没给出题目，也没给出参数（题数/时长）"));
    return Result<StudyConfig>::read(config);
}

}
