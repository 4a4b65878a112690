#pragma once
#include <QByteArray>
#include <QString>

// What the app's web services answer when it is not what was asked for, said
// as the parent reads it: plain Chinese, and what to do about it. The answer
// itself is for the run log; these words are for toasts, alerts and chat
// lines. Pure; every answer comes from outside and is treated as hostile
// (bounded, never shown as markup).
namespace ServiceWords {

// The app's web services, each named in its words.
enum class Service { ai, agent, update };

// An HTTP answer that is not what was asked for: what its status means for
// the parent (401/403 a refused key, 402 no credit, 429 too many requests,
// 404, 408/504 too slow, 5xx down), else "<service>回答（N）：" and the
// service's own short message (a JSON error's message, an HTML page's
// <title>, or the first line), never markup.
QString answer(Service service, int status, const QByteArray &body);

// An error message carried in a service's JSON answer, said plainly: known
// complaints (an unknown model, a refused key, the rate limit, no credit) in
// their words, anything else as "<service>回答：" and its first line.
QString message(Service service, const QString &error);

}
