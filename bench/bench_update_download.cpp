// The window while an update of 300 MB comes in: the longest stretch the UI
// thread spends away from its event loop (waits for a CPU left out) during the
// download from a local server, and then through the unpacking, the signature
// check and the removal of the work folder. The offer names another version
// than the bundle's, so the install stops at its very last check and nothing
// is swapped; every step before it runs in full. The server sends from a
// thread of its own.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sodium.h>

#include "support/TestSupport.h"
#include "support/UiThreadMeter.h"
#include "update/BundleSignature.h"
#include "update/UpdateInstaller.h"

using namespace TestSupport;

namespace {

constexpr qint64 kPayloadBytes = 300LL * 1024 * 1024;

// A plain HTTP/1.1 server for one file, fed to the socket as it drains.
class FileServer : public QThread {
public:
    explicit FileServer(QString path) : path_(std::move(path)) {}
    quint16 port()
    {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return port_ != 0; });
        return port_;
    }

protected:
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        {
            const std::lock_guard lock(mutex_);
            port_ = server.serverPort();
        }
        ready_.notify_all();
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, this] {
            while (QTcpSocket *socket = server.nextPendingConnection())
                serve(socket);
        });
        exec();
    }

private:
    void serve(QTcpSocket *socket)
    {
        auto *file = new QFile(path_, socket);
        file->open(QIODevice::ReadOnly);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, file] {
            const QByteArray asked = socket->property("asked").toByteArray() + socket->readAll();
            socket->setProperty("asked", asked);
            if (socket->property("answering").toBool() || !asked.contains("\r\n\r\n"))
                return;
            socket->setProperty("answering", true);
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(file->size()) + "\r\n\r\n");
            feed(socket, file);
        });
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, file] { feed(socket, file); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
    static void feed(QTcpSocket *socket, QFile *file)
    {
        while (socket->bytesToWrite() < 4 * 1024 * 1024 && !file->atEnd())
            socket->write(file->read(1024 * 1024));
        if (file->atEnd() && socket->bytesToWrite() == 0)
            socket->disconnectFromHost();
    }

    QString path_;
    std::mutex mutex_;
    std::condition_variable ready_;
    quint16 port_ = 0;
};

// A signed bundle whose payload is 300 MB of random bytes, zipped without
// compression: a package of about 300 MB.
bool makePackage(const QString &folder, const QByteArray &secretKeyHex)
{
    const QString app = folder + "/Quorrel.app";
    QDir().mkpath(app + "/bin");
    QDir().mkpath(app + "/resources");
    writeFile(app + "/bin/quorrel", "#!/bin/sh\nexit 0\n", true);
    writeFile(app + "/resources/info.json", "{\"version\":\"2.0.0\"}");
    QFile payload(app + "/resources/payload.bin");
    if (!payload.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(16 * 1024 * 1024, '\0');
    for (qint64 left = kPayloadBytes; left > 0; left -= block.size()) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        payload.write(block.constData(), std::min<qint64>(left, block.size()));
    }
    payload.close();
    if (!BundleSignature::sign(app, secretKeyHex).ok)
        return false;
    QProcess zip;
    zip.setWorkingDirectory(folder);
    zip.start("/usr/bin/zip", {"-q", "-r", "-0", "-y", folder + "/package.zip", "Quorrel.app"});
    return zip.waitForFinished(300000) && zip.exitCode() == 0;
}

}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    IsolatedApp isolated;
    QTemporaryDir temp, place, source;
    isolated.env.set("TMPDIR", temp.path().toUtf8());
    if (sodium_init() < 0)
        return 1;
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    isolated.env.set("BR_UPDATE_PUBKEY", QByteArray(reinterpret_cast<char *>(pk), sizeof pk).toHex());
    if (!makePackage(source.path(), QByteArray(reinterpret_cast<char *>(sk), sizeof sk).toHex())) {
        std::fprintf(stderr, "could not make the package\n");
        return 1;
    }
    QDir().mkpath(place.filePath("Quorrel.app/bin"));
    QDir().mkpath(place.filePath("Quorrel.app/resources"));

    FileServer server(source.filePath("package.zip"));
    server.start();
    const QString url = QStringLiteral("http://127.0.0.1:%1/package.zip").arg(server.port());

    UiThreadMeter meter;
    double downloadWorst = -1;
    QElapsedTimer clock;
    qint64 downloadMs = 0;
    UpdateInstaller installer({[&] { return place.filePath("Quorrel.app"); }, [] { return qint64(1); }},
                              [&](const QString &progress) {
                                  if (progress == QStringLiteral("正在解压…") && downloadWorst < 0) {
                                      downloadWorst = meter.worstBlockedMs();
                                      downloadMs = clock.elapsed();
                                  }
                              });
    // The bundle says 2.0.0: the install stops at the version check, after everything else.
    const UpdateInfo offer{QUuid::createUuid(), "2.0.1", url, "", false};
    clock.start();
    meter.start();
    const Outcome outcome = await(installer.install(offer));
    meter.stop();
    server.quit();
    server.wait();

    const qint64 packageBytes = QFileInfo(source.filePath("package.zip")).size();
    if (outcome.message != QStringLiteral("更新包的版本不对") || downloadWorst < 0) {
        std::fprintf(stderr, "the install did not reach its last check: %s\n", qPrintable(outcome.message));
        return 1;
    }
    std::printf("update download of %.0f MB from a local server: %.0f MB/s\n", packageBytes / 1e6,
                packageBytes / 1e6 / (downloadMs / 1000.0));
    std::printf("UI thread's longest time away from its loop, %.0f MB update download: %.1f ms (target <= 16)\n",
                packageBytes / 1e6, downloadWorst);
    std::printf("UI thread's longest time away from its loop, the same update unpacked, checked, cleared: %.1f ms "
                "(target <= 16)\n",
                meter.worstBlockedMs());
    return 0;
}
