#pragma once
#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtGlobal>
#include <functional>
#include <memory>
#if QT_CONFIG(ssl)
#include <QSslCertificate>
#include <QSslKey>
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QSslServer>
#endif
#endif

namespace TestSupport {

using HeaderPairs = QList<QPair<QByteArray, QByteArray>>;

// A test server on 127.0.0.1 that builds against Qt 6.4 (Debian 12) and Qt 6.8
// (Debian 13). Qt 6.8 listens through a QTcpServer handed to bind(), passes the
// request a responder instead of its socket, and keeps headers in QHttpHeaders.
// Subclasses answer through the responder, now or later (it is shared so a late
// answer can keep it); the connection is the client's socket, null once gone.
class LoopbackHttpServer : public QAbstractHttpServer {
public:
    quint16 port() const { return port_; }

protected:
    virtual void answer(const QHttpServerRequest &request, std::shared_ptr<QHttpServerResponder> responder,
                        QPointer<QTcpSocket> connection) = 0;

    void listenLocal()
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        bindListening(new QTcpServer(this));
#else
        port_ = listen(QHostAddress::LocalHost, 0);
#endif
    }
#if QT_CONFIG(ssl)
    void listenLocal(const QSslCertificate &certificate, const QSslKey &key)
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        auto *server = new QSslServer(this);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(certificate);
        tls.setPrivateKey(key);
        server->setSslConfiguration(tls);
        bindListening(server);
#else
        sslSetup(certificate, key);
        port_ = listen(QHostAddress::LocalHost, 0);
#endif
    }
#endif

    static HeaderPairs headerPairs(const QHttpServerRequest &request)
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        HeaderPairs pairs;
        for (const auto &[name, value] : request.headers().toListOfPairs())
            pairs.append({name, value});
        return pairs;
#else
        return request.headers();
#endif
    }

    static void write(QHttpServerResponder &responder, const QByteArray &body, const HeaderPairs &headers,
                      QHttpServerResponder::StatusCode status)
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        QHttpHeaders fields;
        for (const auto &[name, value] : headers)
            fields.append(name, value);
        responder.write(body, fields, status);
#else
        // Qt 6.4 writes a header list of its own, then the body.
        responder.writeStatusLine(status);
        for (const auto &[name, value] : headers)
            responder.writeHeader(name, value);
        responder.writeHeader("Content-Length", QByteArray::number(body.size()));
        responder.writeBody(body);
#endif
    }

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    bool handleRequest(const QHttpServerRequest &request, QHttpServerResponder &responder) override
    {
        answer(request, std::make_shared<QHttpServerResponder>(std::move(responder)), connectionOf(request));
        return true;
    }
    void missingHandler(const QHttpServerRequest &, QHttpServerResponder &) override {}
#else
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        answer(request, std::make_shared<QHttpServerResponder>(makeResponder(request, socket)), socket);
        return true;
    }
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}
#endif

private:
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    void bindListening(QTcpServer *server)
    {
        if (server->listen(QHostAddress::LocalHost, 0) && bind(server))
            port_ = server->serverPort();
    }
    // The request no longer names its socket: the one whose far end is the request's.
    QPointer<QTcpSocket> connectionOf(const QHttpServerRequest &request) const
    {
        QList<QTcpSocket *> sockets = findChildren<QTcpSocket *>();
        for (const QTcpServer *server : servers())
            sockets += server->findChildren<QTcpSocket *>();
        for (QTcpSocket *socket : sockets)
            if (socket->peerPort() == request.remotePort() && socket->peerAddress().isEqual(request.remoteAddress()))
                return socket;
        return nullptr;
    }
#endif
    quint16 port_ = 0;
};

// A scripted HTTP service on 127.0.0.1: each path answers what the test set,
// optionally late, or hangs up; every request is recorded.
class FakeHttpService : public LoopbackHttpServer {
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
        HeaderPairs headers;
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

    FakeHttpService() { listenLocal(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    void on(const QString &path, const Reply &reply) { replies_.insert(path, reply); }
    // The answer worked out from each request to `path` (its body, say).
    void on(const QString &path, std::function<Reply(const Request &)> answer) { answers_.insert(path, std::move(answer)); }
    QList<Request> requests;

protected:
    void answer(const QHttpServerRequest &request, std::shared_ptr<QHttpServerResponder> responder,
                QPointer<QTcpSocket> connection) override
    {
        using M = QHttpServerRequest::Method;
        const QByteArray method = request.method() == M::Get ? "GET"
            : request.method() == M::Post                    ? "POST"
            : request.method() == M::Put                     ? "PUT"
                                                             : "OTHER";
        requests.append(Request{method, request.url().path(), request.url().query(), headerPairs(request), request.body()});
        const auto found = answers_.constFind(request.url().path());
        const Reply reply = found != answers_.cend() ? (*found)(requests.last())
                                                     : replies_.value(request.url().path(), Reply{404, "{}"});
        if (reply.hangUp) {
            if (connection)
                connection->abort();
            return;
        }
        // Writing to a responder whose client hung up crashes: the socket is checked first.
        auto send = [responder, reply, connection] {
            if (connection && connection->state() == QAbstractSocket::ConnectedState)
                responder->write(reply.body, reply.contentType, QHttpServerResponder::StatusCode(reply.status));
        };
        if (reply.delayMs > 0)
            QTimer::singleShot(reply.delayMs, this, send);
        else
            send();
    }

private:
    QMap<QString, Reply> replies_;
    QMap<QString, std::function<Reply(const Request &)>> answers_;
};

}
