#pragma once
#include <QNetworkReply>
#include <QString>
#include <memory>

// Small helpers shared by every HTTP client of the app.
namespace HttpUtil {

struct DeleteLater {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};
// A finished reply, deleted through the event loop once the caller is done.
using ReplyPtr = std::unique_ptr<QNetworkReply, DeleteLater>;

// The transport's own description of a failure; a time-out reads as one
// (Qt reports it as a cancel).
QString transportDescription(const QNetworkReply &reply);

// The HTTP status, or none when no HTTP response came back.
std::optional<int> status(const QNetworkReply &reply);

}
