#pragma once
#include <QNetworkReply>
#include <QString>
#include <QCoroTask>
#include <chrono>
#include <memory>
#include <optional>

#include "Outcome.h"

// Small helpers shared by every HTTP client of the app.
namespace HttpUtil {

struct DeleteLater {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};
// A finished reply, deleted through the event loop once the caller is done.
using ReplyPtr = std::unique_ptr<QNetworkReply, DeleteLater>;

// Why the transfer failed, in the parent's words (Qt's own description is
// English): "请求超时" for a time-out (Qt reports it as a cancel) and for a
// reply cut off at its deadline, "回复太大，已中止" for too many bytes.
QString transportDescription(const QNetworkReply &reply);

// The words for one transport error, with what to do; the HTTP status, when
// one came back, for errors that only stand for it.
QString networkErrorText(QNetworkReply::NetworkError error, std::optional<int> httpStatus = std::nullopt);

// The transfer itself failed (no answer, a broken or cut-off answer, a
// deadline, too many bytes), as opposed to an HTTP error status.
bool transportFailed(const QNetworkReply &reply);

// Waits for the reply to finish, at most `deadline` in all (Qt's own transfer
// timeout only counts silence), and aborts it when the deadline passes or
// more than `maxBytes` arrive. Either way the reply is finished afterwards.
QCoro::Task<> finish(QNetworkReply *reply, std::chrono::milliseconds deadline, qint64 maxBytes);

// The HTTP status, or none when no HTTP response came back.
std::optional<int> status(const QNetworkReply &reply);

// Adds the certificates that SSL_CERT_FILE (a PEM file) and SSL_CERT_DIR
// (folders separated by ':') name to the authorities that every HTTPS
// request of the app trusts, beside the system's own: a company's TLS proxy
// signs with an authority of its own. Call once at start, before the first
// request. Success says how many were added (nothing when neither is set, or
// both name the system's own store); a failure names what gave no
// certificate, and whatever the others gave is trusted all the same.
Outcome trustCertificatesFromEnvironment();

}
