#pragma once
#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMap>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>

namespace TestSupport {

// A scripted HTTP service on 127.0.0.1: each path answers what the test set,
// optionally late, or hangs up; every request is recorded.
class FakeHttpService : public QAbstractHttpServer {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        int delayMs = 0;
        bool hangUp = false;
        QByteArray contentType = "application/json";
    };
    struct Request {
        QByteArray method;
        QString path;
        QString query;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray header(const QByteArray &name) const
        {
            for (const auto &h : headers)
                if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                    return h.second;
            return {};
        }
        bool hasHeader(const QByteArray &name) const
        {
            for (const auto &h : headers)
                if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                    return true;
            return false;
        }
    };

    FakeHttpService() { port_ = listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return port_; }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    void on(const QString &path, const Reply &reply) { replies_.insert(path, reply); }
    // The answer worked out from each request to `path` (its body, say).
    void on(const QString &path, std::function<Reply(const Request &)> answer) { answers_.insert(path, std::move(answer)); }
    QList<Request> requests;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        using M = QHttpServerRequest::Method;
        const QByteArray method = request.method() == M::Get ? "GET"
            : request.method() == M::Post                    ? "POST"
            : request.method() == M::Put                     ? "PUT"
                                                             : "OTHER";
        requests.append(Request{method, request.url().path(), request.url().query(), request.headers(), request.body()});
        const auto answer = answers_.constFind(request.url().path());
        const Reply reply = answer != answers_.cend() ? (*answer)(requests.last())
                                                      : replies_.value(request.url().path(), Reply{404, "{}"});
        if (reply.hangUp) {
            socket->abort();
            return true;
        }
        auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
        auto send = [responder, reply, alive = QPointer<QTcpSocket>(socket)] {
            if (alive && alive->state() == QAbstractSocket::ConnectedState)
                responder->write(reply.body, reply.contentType, QHttpServerResponder::StatusCode(reply.status));
        };
        if (reply.delayMs > 0)
            QTimer::singleShot(reply.delayMs, this, send);
        else
            send();
        return true;
    }
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    quint16 port_ = 0;
    QMap<QString, Reply> replies_;
    QMap<QString, std::function<Reply(const Request &)>> answers_;
};

}
