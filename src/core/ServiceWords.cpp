#include "ServiceWords.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "TextUtil.h"

namespace ServiceWords {

namespace {

// How much of an answer is read: a body's head, a message's head and tail.
constexpr qsizetype kMostRead = 64 * 1024;

QString withoutMarkup(QString text)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    text.replace(tag, QStringLiteral(" "));
    text.remove(QLatin1Char('<'));
    text.remove(QLatin1Char('>'));
    return text;
}

// An HTML page's <title>, its entities for & < > " ' read, and no angle
// bracket left.
QString pageTitle(const QString &page)
{
    static const QRegularExpression title(QStringLiteral("<title[^>]*>([^<]*)</title"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString text = title.match(page).captured(1);
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    text.remove(QLatin1Char('<'));
    text.remove(QLatin1Char('>'));
    return text;
}

bool looksLikeMarkup(const QString &text)
{
    return TextUtil::trimBlanksAndLineBreaks(text).startsWith(QLatin1Char('<'))
        || TextUtil::containsAny(text, {"<html", "<!doctype", "<body", "<head"}, Qt::CaseInsensitive);
}

// What the service said in a few words: a JSON error's message, a page's
// title (never the page), or the first line of plain text.
QString serviceSaid(const QByteArray &body)
{
    const QByteArray head = body.left(kMostRead);
    const QJsonDocument document = QJsonDocument::fromJson(head);
    if (document.isObject()) {
        const QJsonObject root = document.object();
        const QJsonValue error = root.value(QLatin1String("error"));
        for (const QJsonValue &value : {error.toObject().value(QLatin1String("message")), error,
                                        root.value(QLatin1String("message"))})
            if (value.isString())
                return TextUtil::shownLine(withoutMarkup(value.toString()));
        return {};
    }
    const QString text = QString::fromUtf8(head);
    if (looksLikeMarkup(text))
        return TextUtil::shownLine(pageTitle(text));
    return TextUtil::shownLine(withoutMarkup(text));
}

QString serviceName(Service service)
{
    switch (service) {
    case Service::ai:
        return QStringLiteral("AI 服务");
    case Service::agent:
        return QStringLiteral("Agent 服务");
    case Service::update:
        return QStringLiteral("更新服务器");
    }
    return {};
}

QString inBrackets(int status) { return QStringLiteral("（%1）").arg(status); }

}

QString answer(Service service, int status, const QByteArray &body)
{
    const QString name = serviceName(service);
    const QString code = inBrackets(status);
    const bool ai = service == Service::ai;
    switch (status) {
    case 401:
        if (ai)
            return QStringLiteral("API Key 无效或没充值（401）。");
        return name + QStringLiteral("拒绝了这次访问") + code + QStringLiteral("。稍后再试；一直这样的话，更新本 App。");
    case 403:
        if (ai)
            return QStringLiteral("API Key 没有使用权限（403）：检查 Key 有没有填错、账户还能不能用。");
        return name + QStringLiteral("拒绝了这次访问") + code + QStringLiteral("。稍后再试；一直这样的话，更新本 App。");
    case 402:
        if (ai)
            return QStringLiteral("AI 额度用完了，需要充值。");
        return name + QStringLiteral("暂时不能用") + code + QStringLiteral("。稍后再试。");
    case 429:
        return name + QStringLiteral("现在请求太多，忙不过来") + code + QStringLiteral("。等一两分钟再试。");
    case 404:
    case 410:
        return name + QStringLiteral("上没有这个地址") + code
            + (ai ? QStringLiteral("。检查设置里的接口地址。") : QStringLiteral("。稍后再试；一直这样的话，更新本 App。"));
    case 408:
    case 504:
    case 522:
    case 524:
        return name + QStringLiteral("太久没有回应") + code + QStringLiteral("。稍后再试。");
    default:
        break;
    }
    if (status >= 500 && status <= 599)
        return name + QStringLiteral("暂时出故障了") + code + QStringLiteral("。过几分钟再试。");
    const QString said = serviceSaid(body);
    if (said.isEmpty())
        return name + QStringLiteral("没有接受这次请求") + code + QStringLiteral("。稍后再试。");
    return name + QStringLiteral("回答") + code + QStringLiteral("：") + said;
}

QString message(Service service, const QString &error)
{
    const QString text = TextUtil::headAndTail(error, kMostRead);
    if (text.contains(QLatin1String("model"), Qt::CaseInsensitive)
        && TextUtil::containsAny(text, {"not exist", "not found", "does not exist", "no such"}, Qt::CaseInsensitive))
        return serviceName(service) + QStringLiteral("没有这个模型。到设置里换一个模型名再试。");
    if (TextUtil::containsAny(text, {"api key", "api_key", "apikey", "authentication", "unauthorized"}, Qt::CaseInsensitive))
        return answer(service, 401, {});
    if (TextUtil::containsAny(text, {"rate limit", "too many requests"}, Qt::CaseInsensitive))
        return answer(service, 429, {});
    if (TextUtil::containsAny(text, {"insufficient", "quota", "balance", "余额", "额度"}, Qt::CaseInsensitive))
        return answer(service, 402, {});
    const QString said = TextUtil::shownLine(withoutMarkup(text));
    if (said.isEmpty())
        return serviceName(service) + QStringLiteral("报了错，但没说原因。稍后再试。");
    return serviceName(service) + QStringLiteral("回答：") + said;
}

}
