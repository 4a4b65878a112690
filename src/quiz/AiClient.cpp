#include "core/KeyText.h"
#include "AiClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QCoroNetworkReply>
#include <memory>

#include "ConfigParser.h"
#include "core/HttpUtil.h"
#include "core/RuntimeConfig.h"
#include "core/ServiceWords.h"

namespace AI {

const QString systemPrompt = QStringLiteral(
    "你是「Brevant」电视 App 的题目配置助手。家长会用口语告诉你想要什么题目，你要把它变成 App 能直接用的 JSON 配置。\n"
    "\n"
    "只输出一个 JSON 对象，不要解释、不要 Markdown 代码块：\n"
    "{\n"
    "  \"version\": 1,\n"
    "  \"title\": \"先做题，再看电视\",\n"
    "  \"mode\": \"custom\",\n"
    "  \"level\": 2,\n"
    "  \"target\": 8,\n"
    "  \"minutes\": 20,\n"
    "  \"pin\": \"5293\",\n"
    "  \"questions\": [\n"
    "    {\"q\": \"37 + 45 = ？\", \"options\": [\"82\", \"72\", \"92\", \"71\"], \"answer\": 0, \"pinyin\": \"\"}\n"
    "  ]\n"
    "}\n"
    "\n"
    "规则：\n"
    "1. questions 至少 8 道，最多 30 道；每题 4 个选项，answer 是正确选项下标（0-3）。\n"
    "2. 干扰项要像孩子会犯的错（看错符号、忘记进位、多加 10、个位十位看反等），不要纯随机。\n"
    "3. 题目难度、题型严格按家长要求（如「100 以内加减法」「乘法口诀」「三年级英语单词」「成语接龙」）。\n"
    "4. 家长没说题数/时长时：target=8，minutes=20。\n"
    "5. 英语单词题：q 是中文意思或提示，options 是英文单词；拼音题把 pinyin 填上。\n"
    "6. 中文一律用简体，题目文字简短（不超过 30 字）。\n"
    "7. 生成完再做一遍，确认每道题的答案确实正确、选项没有重复。");

Limits &limits()
{
    static Limits values;
    return values;
}

QString baseURL() { return RuntimeConfig::aiBase(); }

namespace {

// A failure for the parent; a 401 or 403 says the key was refused.
Outcome failed(const QString &message, int status = 0)
{
    const bool keyRefused = status == 401 || status == 403;
    return Outcome::failure(message, keyRefused ? Outcome::Why::keyRejected : status == 402 ? Outcome::Why::noCredit
                                                                                             : Outcome::Why::unspecified);
}

// The service's answers are small; more than this is not an answer.
constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;

// The service's address for `suffix`; none when the setting is no address.
std::optional<QUrl> endpoint(const QString &suffix)
{
    const QUrl url(baseURL() + suffix, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString utf8OrEmpty(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

// What the chat service answered: its reply's content, or why there is none
// in the parent's words (never the service's page or raw answer).
Result<QString> replyContent(int status, const QString &text)
{
    if (status == 401 || status == 402)
        return {failed(ServiceWords::answer(ServiceWords::Service::ai, status, {}), status), std::nullopt};

    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    const QJsonObject root = document.object();
    const QJsonValue error = root.value(QLatin1String("error"));
    // Only an answer that is not a reply can be about the credit: questions
    // may well say "quota" (an English vocabulary bank does).
    const bool isReply = status == 200 && document.isObject() && error.isUndefined();
    if (!isReply && (text.contains(QLatin1String("insufficient")) || text.contains(QLatin1String("quota"))
                     || text.contains(QStringLiteral("余额不足"))))
        return {failed(ServiceWords::answer(ServiceWords::Service::ai, 402, {}), 402), std::nullopt};
    if (status != 200)
        return {failed(ServiceWords::answer(ServiceWords::Service::ai, status, text.toUtf8()), status), std::nullopt};
    if (!document.isObject())
        return {failed(QStringLiteral("接口返回的不是 JSON"), status), std::nullopt};
    if (error.isObject() && error.toObject().value(QLatin1String("message")).isString())
        return {failed(ServiceWords::message(ServiceWords::Service::ai,
                                                    error.toObject().value(QLatin1String("message")).toString()),
                       status),
                std::nullopt};

    const QJsonValue choices = root.value(QLatin1String("choices"));
    const QJsonArray choiceList = choices.toArray();
    const bool allObjects = choices.isArray()
        && std::all_of(choiceList.begin(), choiceList.end(), [](const QJsonValue &v) { return v.isObject(); });
    if (allObjects && !choiceList.isEmpty()) {
        const QJsonValue message = choiceList.first().toObject().value(QLatin1String("message"));
        const QJsonValue content = message.toObject().value(QLatin1String("content"));
        if (message.isObject() && content.isString())
            return Result<QString>::read(content.toString());
    }
    return {failed(QStringLiteral("接口没有返回内容"), status), std::nullopt};
}

}

QCoro::Task<Result<QString>> chat(QNetworkAccessManager &network, QString apiKey, QJsonObject body, int limitMs,
                                  qint64 mostBytes)
{
    // Nothing but a usable key goes into the header.
    if (const std::optional<QString> bad = KeyText::problem(apiKey))
        co_return Result<QString>::failed(*bad);
    const std::optional<QUrl> url = endpoint(QStringLiteral("/chat/completions"));
    if (!url)
        co_return Result<QString>::failed(QStringLiteral("接口地址错误"));
    QNetworkRequest http(*url);
    http.setTransferTimeout(limitMs);
    http.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    http.setRawHeader("Authorization", "Bearer " + apiKey.toUtf8());
    HttpUtil::ReplyPtr reply(network.post(http, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    co_await HttpUtil::finish(reply.get(), std::chrono::milliseconds(limitMs), mostBytes);
    // A reply cut off after its status is a failed transfer, not a bad answer.
    if (HttpUtil::transportFailed(*reply))
        co_return Result<QString>{Outcome::failure(HttpUtil::transportDescription(*reply), Outcome::Why::noAnswer), std::nullopt};
    const std::optional<int> status = HttpUtil::status(*reply);
    if (!status)
        co_return Result<QString>{Outcome::failure(HttpUtil::transportDescription(*reply), Outcome::Why::noAnswer), std::nullopt};
    co_return replyContent(*status, utf8OrEmpty(reply->readAll()));
}

QCoro::Task<Result<StudyConfig>> requestConfig(QNetworkAccessManager &network, QString apiKey, QString model,
                                               QString request)
{
    const QJsonObject body{
        {"model", model},
        {"temperature", 0.6},
        {"max_tokens", 3000},
        {"messages", QJsonArray{QJsonObject{{"role", "system"}, {"content", systemPrompt}},
                                QJsonObject{{"role", "user"}, {"content", request}}}},
    };
    const Result<QString> content = co_await chat(network, apiKey, body, limits().chatMs, kMaxReplyBytes);
    if (!content.value)
        co_return Result<StudyConfig>{content.outcome, std::nullopt};
    co_return ConfigParser::parse(*content.value);
}

QCoro::Task<Result<QJsonObject>> billing(QNetworkAccessManager &network, QString key, QString path)
{
    if (const std::optional<QString> bad = KeyText::problem(key))
        co_return Result<QJsonObject>::failed(QStringLiteral("Key 不能用"));
    const std::optional<QUrl> url = endpoint(QStringLiteral("/") + path);
    if (!url)
        co_return Result<QJsonObject>::failed(QStringLiteral("地址错误"));
    QNetworkRequest http(*url);
    http.setTransferTimeout(limits().billingMs);
    http.setRawHeader("Authorization", "Bearer " + key.toUtf8());

    HttpUtil::ReplyPtr reply(network.get(http));
    co_await HttpUtil::finish(reply.get(), std::chrono::milliseconds(limits().billingMs), kMaxReplyBytes);
    if (HttpUtil::transportFailed(*reply))
        co_return Result<QJsonObject>::failed(HttpUtil::transportDescription(*reply));
    const int status = HttpUtil::status(*reply).value_or(0);
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
    if (status != 200 || !document.isObject())
        co_return Result<QJsonObject>{failed(QStringLiteral("额度查询失败"), status), std::nullopt};
    co_return Result<QJsonObject>::read(document.object());
}

}
