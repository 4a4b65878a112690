// An update package on its way in: the download (every redirect, the
// server's status, the authorities trusted for https, every byte kept) and
// the unpacking (what lands on disk: never past the limit, never outside).
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslKey>
#include <QTest>

#include "core/HttpUtil.h"
#include "support/FakeHttpService.h"
#include "support/PackageFiles.h"
#include "support/TestSupport.h"
#include "update/PackageDownload.h"
#include "update/PackageUnpack.h"

using namespace TestSupport;
using namespace std::chrono_literals;

namespace {

const QString kInsecure = "更新包的地址不安全（只接受 https）";
const QString kTooBig = "更新包解压后太大，不像是正常的新版本";
const QString kOutside = "更新包里有指向包外的路径";

// Answers each path with a status and a body, or sends it on elsewhere; https
// when given a certificate.
class HopServer : public LoopbackHttpServer {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray location; // a redirect when set
    };
    HopServer() { listenLocal(); }
    HopServer(const QSslCertificate &certificate, const QSslKey &key) : tls_(true) { listenLocal(certificate, key); }
    QString url(const QString &path) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(tls_ ? "https" : "http").arg(port()).arg(path);
    }
    QString localhostUrl(const QString &path) const { return QString(url(path)).replace("127.0.0.1", "localhost"); }
    void on(const QString &path, int status, const QByteArray &body, const QByteArray &location = {})
    {
        answers_.insert(path, Answer{status, body, location});
    }

protected:
    void answer(const QHttpServerRequest &request, std::shared_ptr<QHttpServerResponder> responder,
                QPointer<QTcpSocket>) override
    {
        const Answer hop = answers_.value(request.url().path(), Answer{404, "no such page", {}});
        const auto status = QHttpServerResponder::StatusCode(hop.status);
        if (hop.location.isEmpty())
            write(*responder, hop.body, {{"Content-Type", "application/zip"}}, status);
        else
            write(*responder, hop.body, {{"Content-Type", "text/html"}, {"Location", hop.location}}, status);
    }

private:
    bool tls_ = false;
    QMap<QString, Answer> answers_;
};

struct Fetched {
    Outcome outcome;
    QByteArray file;
    QList<int> progress;
};

Fetched fetch(const QString &url)
{
    QTemporaryDir dir;
    QNetworkAccessManager network;
    QList<int> progress;
    PackageDownload download(network, [&progress](int percent) { progress << percent; });
    const QString file = dir.filePath("app.zip");
    const Outcome outcome = await(download.fetch(QUrl(url), file, {20s, 500LL * 1024 * 1024, false}));
    QFile saved(file);
    saved.open(QIODevice::ReadOnly);
    return {outcome, saved.readAll(), progress};
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// A certificate authority of this test's own (alone in the folder "ca"), and
// a server certificate for this machine signed by it; made with the openssl tool.
struct Authority {
    QTemporaryDir dir;
    QSslCertificate serverCertificate;
    QSslKey serverKey;
    Authority()
    {
        auto openssl = [this](const QStringList &arguments) {
            QProcess p;
            p.setWorkingDirectory(dir.path());
            p.start("openssl", arguments);
            return p.waitForFinished(30000) && p.exitCode() == 0;
        };
        const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"};
        writeFile(dir.filePath("server.ext"), "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        QDir(dir.path()).mkdir("ca");
        const bool made = openssl(QStringList{"req", "-x509"} + ec + QStringList{"-keyout", "ca.key", "-out", "ca/ca.pem",
                                                                                  "-days", "2", "-subj", "/CN=Test authority"})
            && openssl(QStringList{"req"} + ec + QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"})
            && openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca/ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                        "-out", "server.pem", "-days", "2", "-extfile", "server.ext"});
        if (!made)
            qFatal("the openssl tool could not make a test authority");
        QFile certificate(dir.filePath("server.pem")), key(dir.filePath("server.key"));
        certificate.open(QIODevice::ReadOnly);
        key.open(QIODevice::ReadOnly);
        serverCertificate = QSslCertificate(certificate.readAll());
        serverKey = QSslKey(key.readAll(), QSsl::Ec);
    }
    QString authorityFile() const { return dir.filePath("ca/ca.pem"); }
    QString authorityFolder() const { return dir.filePath("ca"); }
};

constexpr qint64 kLimit = 1024 * 1024;

// Unpacks `zip` into <root>/a/b/in, so that a path that climbs out lands in
// a folder the test looks at; the folder's size is taken after every block.
struct UnpackRun {
    QTemporaryDir root;
    QString into = root.filePath("a/b/in");
    qint64 peak = 0;
    Outcome unpack(const QByteArray &zip, int maxEntries = 50)
    {
        QDir().mkpath(root.filePath("a/b"));
        writeFile(root.filePath("package.zip"), zip);
        PackageUnpack::Limits limits;
        limits.maxBytes = kLimit;
        limits.maxEntries = maxEntries;
        const auto watch = [this] { peak = std::max(peak, bytesIn(into)); };
        return PackageUnpack::unpack(root.filePath("package.zip"), into, limits, watch);
    }
    bool nothingOutside() const
    {
        return QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot) == QStringList({"a", "package.zip"})
            && QDir(root.filePath("a")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot) == QStringList({"b"})
            && QDir(root.filePath("a/b")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot) == QStringList({"in"});
    }
};

ZipEntry deflated(QByteArray name, QByteArray data, std::optional<quint32> declared = std::nullopt)
{
    ZipEntry entry = ZipEntry::file(std::move(name), std::move(data));
    entry.deflated = true;
    entry.declared = declared;
    return entry;
}

}

class UpdatePackageTest : public QObject {
    Q_OBJECT
private slots:
    void keepsEveryByte();
    void redirects_data();
    void redirects();
    void statusDecidesBeforeUnpacking_data();
    void statusDecidesBeforeUnpacking();
    void authoritiesFromTheEnvironment_data();
    void authoritiesFromTheEnvironment();
    void unpacksABundleAsPacked();
    void refusedArchives_data();
    void refusedArchives();
    void neverMakesSpecialFiles();
};

void UpdatePackageTest::keepsEveryByte()
{
    HopServer server;
    const QByteArray package = randomBytes(5 * 1024 * 1024 + 3); // several blocks, the last one short
    server.on("/package.zip", 200, package);
    const Fetched got = fetch(server.url("/package.zip"));
    QVERIFY2(got.outcome.ok, qPrintable(got.outcome.message));
    QVERIFY(got.file == package);
    QVERIFY(!got.progress.isEmpty() && got.progress.last() == 100);
    QVERIFY(std::is_sorted(got.progress.begin(), got.progress.end()));
    QCOMPARE(QSet<int>(got.progress.begin(), got.progress.end()).size(), got.progress.size()); // each share once
}

void UpdatePackageTest::redirects_data()
{
    QTest::addColumn<QStringList>("hops"); // where /hop0, /hop1, … send on; "package" is this server's package
    QTest::addColumn<QString>("reason");   // empty: the package arrives
    QTest::newRow("on to this machine by another name") << QStringList{"package"} << "";
    QTest::newRow("on to plain http of another host") << QStringList{"http://quorrel-update.invalid/p.zip"} << kInsecure;
    QTest::newRow("on to a local file") << QStringList{"file:///etc/passwd"} << kInsecure;
    QTest::newRow("a hop here, then plain http elsewhere")
        << QStringList{"/hop1", "http://quorrel-update.invalid/p.zip"} << kInsecure;
    QTest::newRow("five redirects on this machine") << QStringList{"/hop1", "/hop2", "/hop3", "/hop4", "package"} << "";
    QTest::newRow("six redirects on this machine")
        << QStringList{"/hop1", "/hop2", "/hop3", "/hop4", "/hop5", "package"} << "更新包的地址转向太多次";
}

void UpdatePackageTest::redirects()
{
    QFETCH(QStringList, hops);
    QFETCH(QString, reason);
    HopServer server;
    const QByteArray package = randomBytes(64 * 1024);
    server.on("/package.zip", 200, package);
    for (int i = 0; i < hops.size(); ++i) {
        const QString to = hops[i] == "package" ? server.localhostUrl("/package.zip") : hops[i];
        server.on(QStringLiteral("/hop%1").arg(i), 301, "moved", to.toUtf8());
    }
    const Fetched got = fetch(server.url("/hop0"));
    QCOMPARE(got.outcome.message, reason);
    QCOMPARE(got.outcome.ok, reason.isEmpty());
    QCOMPARE(got.file == package, reason.isEmpty());
}

void UpdatePackageTest::statusDecidesBeforeUnpacking_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("redirected");
    QTest::addColumn<QString>("reason");
    QTest::newRow("bad gateway") << 502 << false << "服务器出错（502）";
    QTest::newRow("bad gateway after a redirect") << 502 << true << "服务器出错（502）";
    QTest::newRow("not there") << 404 << false << "服务器上没有这个更新包（404）";
    QTest::newRow("forbidden") << 403 << false << "服务器拒绝了下载（403）";
}

void UpdatePackageTest::statusDecidesBeforeUnpacking()
{
    QFETCH(int, status);
    QFETCH(bool, redirected);
    QFETCH(QString, reason);
    HopServer server;
    server.on("/package.zip", status, "<html><body>" + QByteArray(300 * 1024, 'x') + "</body></html>");
    server.on("/hop", 302, "found", server.url("/package.zip").toUtf8());
    const Fetched got = fetch(server.url(redirected ? "/hop" : "/package.zip"));
    QCOMPARE(got.outcome.message, reason);
    QVERIFY(!got.outcome.ok && !got.outcome.cancelled);
}

void UpdatePackageTest::authoritiesFromTheEnvironment_data()
{
    QTest::addColumn<QString>("setting"); // SSL_CERT_FILE, SSL_CERT_DIR, or none
    QTest::addColumn<bool>("missingFolderFirst");
    QTest::newRow("authority file") << "SSL_CERT_FILE" << false;
    QTest::newRow("authority folder") << "SSL_CERT_DIR" << false;
    QTest::newRow("a missing folder, then the authority's") << "SSL_CERT_DIR" << true;
    QTest::newRow("authority not named") << "" << false;
}

void UpdatePackageTest::authoritiesFromTheEnvironment()
{
    QFETCH(QString, setting);
    QFETCH(bool, missingFolderFirst);
    const Authority authority; // a new one for each row: what an earlier row trusted does not count
    HopServer server(authority.serverCertificate, authority.serverKey);
    const QByteArray package = randomBytes(256 * 1024);
    server.on("/package.zip", 200, package);
    ScopedEnv env;
    env.unset("SSL_CERT_FILE");
    env.unset("SSL_CERT_DIR");
    const QString missing = authority.dir.filePath("missing");
    if (setting == "SSL_CERT_FILE")
        env.set("SSL_CERT_FILE", QFile::encodeName(authority.authorityFile()));
    if (setting == "SSL_CERT_DIR")
        env.set("SSL_CERT_DIR", QFile::encodeName((missingFolderFirst ? missing + ":" : QString()) + authority.authorityFolder()));

    const Outcome trusted = HttpUtil::trustCertificatesFromEnvironment();
    if (missingFolderFirst)
        QCOMPARE(trusted.message, "没有读到证书：SSL_CERT_DIR 里的 " + missing);
    else
        QCOMPARE(trusted.ok, true);
    QCOMPARE(trusted.message.contains("另外信任了 1 个证书"), !setting.isEmpty() && !missingFolderFirst);

    const Fetched got = fetch(server.url("/package.zip"));
    QCOMPARE(got.outcome.ok, !setting.isEmpty());
    QCOMPARE(got.file == package, !setting.isEmpty());
    if (setting.isEmpty())
        QVERIFY2(got.outcome.message.contains("SSL"), qPrintable(got.outcome.message));

    // Not only the update: every request of the app trusts the same authorities.
    QNetworkAccessManager network;
    HttpUtil::ReplyPtr reply(network.get(QNetworkRequest(QUrl(server.url("/package.zip")))));
    await(HttpUtil::finish(reply.get(), 20s, -1));
    QCOMPARE(reply->error() == QNetworkReply::NoError, !setting.isEmpty());
}

void UpdatePackageTest::unpacksABundleAsPacked()
{
    ZipEntry setUid = ZipEntry::file("Quorrel.app/bin/quorrel", "#!/bin/sh\n", 0104755);
    ZipEntry readOnlyFolder = ZipEntry::folder("Quorrel.app/docs/", 040555);
    const QByteArray info = QByteArray("{\"version\":\"2.0.0\"}").repeated(1000);
    UnpackRun run;
    const Outcome outcome = run.unpack(zipOf({
        ZipEntry::folder("Quorrel.app/"), setUid, deflated("Quorrel.app/resources/info.json", info),
        ZipEntry::file("Quorrel.app/lib/libq.so.1", "elf", 0100640), ZipEntry::link("Quorrel.app/lib/libq.so", "libq.so.1"),
        ZipEntry::link("Quorrel.app/bin/resources", "../resources"), readOnlyFolder,
        ZipEntry::file("Quorrel.app/docs/README", "read me"),
    }));
    QVERIFY2(outcome.ok, qPrintable(outcome.message));
    const QDir app(run.into + "/Quorrel.app");
    auto modeOf = [&](const QString &path) {
        struct stat st;
        return ::lstat(QFile::encodeName(app.filePath(path)).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    QCOMPARE(modeOf("bin/quorrel"), 0755); // set-user-ID left out
    QCOMPARE(modeOf("lib/libq.so.1"), 0640);
    QCOMPARE(modeOf("docs"), 0555);        // set after what it holds was written
    QFile infoFile(app.filePath("resources/info.json"));
    QVERIFY(infoFile.open(QIODevice::ReadOnly));
    QCOMPARE(infoFile.readAll(), info);
    QCOMPARE(QFile::symLinkTarget(app.filePath("lib/libq.so")), app.filePath("lib/libq.so.1"));
    QCOMPARE(QFileInfo(app.filePath("bin/resources")).symLinkTarget(), app.filePath("resources"));
    QCOMPARE(run.peak, qint64(info.size() + 10 + 3 + 7));
    QFile::setPermissions(app.filePath("docs"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void UpdatePackageTest::refusedArchives_data()
{
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<qint64>("most"); // the most that may be on disk at any time
    const QByteArray zeros(64 * 1024 * 1024, '\0');
    QList<ZipEntry> manySmall, tooMany;
    for (int i = 0; i < 40; ++i)
        manySmall << deflated("Quorrel.app/part" + QByteArray::number(i), QByteArray(64 * 1024, 'q'));
    for (int i = 0; i < 51; ++i)
        tooMany << ZipEntry::file("Quorrel.app/empty" + QByteArray::number(i), {});
    const ZipEntry app = ZipEntry::folder("Quorrel.app/");
    QTest::newRow("an entry inflates past the size it claims")
        << zipOf({app, deflated("Quorrel.app/bin/quorrel", zeros, 35)}) << kTooBig << qint64(35);
    QTest::newRow("one entry larger than the limit")
        << zipOf({app, deflated("Quorrel.app/big", zeros.left(8 << 20))}) << kTooBig << kLimit;
    QTest::newRow("entries that together pass the limit") << zipOf(manySmall) << kTooBig << kLimit;
    QTest::newRow("more entries than allowed") << zipOf(tooMany) << kTooBig << kLimit;
    QTest::newRow(".. in a name") << zipOf({app, ZipEntry::file("Quorrel.app/../../evil", "x")}) << kOutside << kLimit;
    QTest::newRow("absolute name") << zipOf({ZipEntry::file("/tmp/quorrel-evil", "x")}) << kOutside << kLimit;
    QTest::newRow("link to an absolute path")
        << zipOf({app, ZipEntry::link("Quorrel.app/etc", "/etc")}) << kOutside << kLimit;
    QTest::newRow("link up and out")
        << zipOf({app, ZipEntry::link("Quorrel.app/up", "../../b")}) << kOutside << kLimit;
    // Each link alone stays inside on paper; followed for real, the second climbs out.
    QTest::newRow("links that lead out through one another")
        << zipOf({ZipEntry::link("d1/a", ".."), ZipEntry::link("x", "d1/a/../..")}) << kOutside << kLimit;
    QTest::newRow("a link that leads out through another by one level")
        << zipOf({ZipEntry::link("d1/a", ".."), ZipEntry::link("x", "d1/a/..")}) << kOutside << kLimit;
    QTest::newRow("a file written through a link")
        << zipOf({ZipEntry::link("d1/a", ".."), ZipEntry::link("x", "d1/a/../.."), ZipEntry::file("x/evil", "x")})
        << "解压失败" << kLimit;
    QTest::newRow("the same name twice")
        << zipOf({ZipEntry::file("Quorrel.app/f", "one"), ZipEntry::file("Quorrel.app/f", "two")}) << "解压失败"
        << kLimit;
    QTest::newRow("not a zip") << QByteArray("<html>not found</html>") << "解压失败" << kLimit;
}

void UpdatePackageTest::refusedArchives()
{
    QFETCH(QByteArray, zip);
    QFETCH(QString, reason);
    QFETCH(qint64, most);
    UnpackRun run;
    const Outcome outcome = run.unpack(zip);
    QCOMPARE(outcome.message, reason);
    QVERIFY(!outcome.ok);
    QVERIFY2(run.peak <= most, qPrintable(QString::number(run.peak)));
    QVERIFY(run.nothingOutside());
    QVERIFY(!QFile::exists("/tmp/quorrel-evil"));
}

void UpdatePackageTest::neverMakesSpecialFiles()
{
    UnpackRun run;
    const Outcome outcome = run.unpack(zipOf({
        {"fifo", {}, 010644}, {"char-device", {}, 020644}, {"block-device", {}, 060644}, {"socket", {}, 0140644},
    }));
    QVERIFY(outcome.ok || outcome.message.startsWith("更新包里有不是普通文件的东西"));
    QCOMPARE(specialFilesIn(run.into), QStringList());
    QVERIFY(run.nothingOutside());
}

QTEST_GUILESS_MAIN(UpdatePackageTest)
#include "tst_update_package.moc"
