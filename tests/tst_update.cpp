// The install of an update with bundles this test builds and signs, down to
// the swap script really replacing a bundle.
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <limits>

#include "update/RunningBundle.h"
#include <sodium.h>
#include <sys/stat.h>

#include "BuildSettings.h"
#include "support/FakeHttpService.h"
#include "support/PackageFiles.h"
#include "support/TestSupport.h"
#include "support/UiThreadMeter.h"
#include "update/BundleSignature.h"
#include "update/SwapScript.h"
#include "update/UpdateInstaller.h"
#include "update/UpdatePackage.h"
#include "update/VersionCompare.h"

using namespace TestSupport;
using Reply = FakeHttpService::Reply;

namespace {

struct KeyPair {
    QByteArray publicHex, secretHex;
    KeyPair()
    {
        if (sodium_init() < 0)
            qFatal("libsodium cannot start");
        unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(pk, sk);
        publicHex = QByteArray(reinterpret_cast<char *>(pk), sizeof pk).toHex();
        secretHex = QByteArray(reinterpret_cast<char *>(sk), sizeof sk).toHex();
    }
};

// A bundle folder whose bin/quorrel leaves a mark beside the bundle when
// started (its version and arguments), and can fail at once.
void makeBundle(const QString &path, const QByteArray &version, bool failsAtStart = false)
{
    QDir().mkpath(path + "/bin");
    QDir().mkpath(path + "/resources");
    writeFile(path + "/bin/quorrel",
              "#!/bin/sh\necho " + version + " \"$@\" > \"$(dirname \"$0\")/../../started\"\n"
                  + (failsAtStart ? "exit 1\n" : ""),
              true);
    writeFile(path + "/resources/info.json", "{\"version\":\"" + version + "\"}");
}

QByteArray zipOf(const QString &folder, const QString &entry)
{
    const QString zip = folder + "/package.zip";
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start("/usr/bin/zip", {"-q", "-r", "-y", zip, entry});
    p.waitForFinished();
    QFile file(zip);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QString workFolder(const QString &temp)
{
    const QStringList found = QDir(temp).entryList({"quorrel-update-*"}, QDir::Dirs);
    return found.isEmpty() ? QString() : QDir(temp).filePath(found.first());
}

// A running "installed" bundle, a local service for packages, and a model
// whose update host is this test.
struct UpdateWorld {
    IsolatedApp app;
    QTemporaryDir temp; // the app's temporary directory
    QTemporaryDir place;
    FakeHttpService service;
    KeyPair key;
    QString running;
    qint64 standInPid = 0;
    bool quitRequested = false;
    std::unique_ptr<HelperModel> model;

    explicit UpdateWorld(const QString &folderName = "Apps")
    {
        app.env.set("TMPDIR", temp.path().toUtf8());
        app.env.set("BR_UPDATE_PUBKEY", key.publicHex);
        app.env.set("BR_WEB_BASE", service.base().toUtf8());
        running = place.filePath(folderName) + "/Quorrel.app";
        makeBundle(running, "1.0.0");
        model = std::make_unique<HelperModel>();
        settle(*model);
        model->update().setHost({{[this] { return running; }, [this] { return standInPid; }},
                              [this] { quitRequested = true; }});
    }
    // Builds `entry` (a folder below a scratch folder) with `prepare`, zips it and offers it.
    void offer(const QString &entry, const std::function<void(const QString &root)> &prepare)
    {
        QTemporaryDir scratch;
        scratch.setAutoRemove(false);
        prepare(scratch.path());
        service.on("/package.zip", Reply{200, zipOf(scratch.path(), entry), 0, false, "application/zip"});
        model->set(&ModelState::update, UpdateInfo{QUuid::createUuid(), "2.0.0", service.base() + "/package.zip", "", false});
    }
    void signedBundle(const QString &root, const QString &name)
    {
        makeBundle(root + "/" + name, "2.0.0");
        QVERIFY(BundleSignature::sign(root + "/" + name, key.secretHex).ok);
    }
    QString failure() const { return model->state().errorText.value_or(""); }
};

const QString kHint = "\n可以到官网手动下载新版覆盖。";

}

class UpdateTest : public QObject {
    Q_OBJECT
private slots:
    void installReplacesTheBundle_data();
    void installReplacesTheBundle();
    void failedSwapKeepsTheOldBundle_data();
    void failedSwapKeepsTheOldBundle();
    void rejectedPackages_data();
    void rejectedPackages();
    void buildWithoutPublisherKeyRefuses();
    void notRunningFromABundle();
    void nothingToInstall();
    void runningBundleFromItsLayout();
    void swapScriptRunsOnlyTheSystemsTools();
};

void UpdateTest::installReplacesTheBundle_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("newName");
    QTest::newRow("plain") << "Apps" << "Quorrel.app";
    QTest::newRow("every awkward character") << "My 'Apps' \"$HOME\" `id` \\ and\nmore" << "New 'Q' $X `y`.app";
}

void UpdateTest::installReplacesTheBundle()
{
    QFETCH(QString, folder);
    QFETCH(QString, newName);
    UpdateWorld w(folder);
    w.offer(newName, [&](const QString &root) { w.signedBundle(root, newName); });
    QProcess::startDetached("/bin/sleep", {"1"}, {}, &w.standInPid);

    await(w.model->update().perform());

    QCOMPARE(w.failure(), QString());
    QVERIFY(w.quitRequested);
    QCOMPARE(w.model->state().logs.last().text, QString("新版本已下载，正在替换并重启…"));
    const QString work = workFolder(w.temp.path());
    QVERIFY(!work.isEmpty());
    QVERIFY(QFileInfo(work).fileName().contains(QRegularExpression("^quorrel-update-[0-9A-Za-z]{6}$")));
    const QFileInfo script(work + "/update.sh");
    // 0755: owner rwx, group and others r-x (the mask leaves out Qt's "current user" bits).
    QCOMPARE(int(script.permissions() & 0x7077), 0x7055);

    // The script waits for the stand-in process, swaps the folder and starts the new binary.
    const QString started = QFileInfo(w.running).absolutePath() + "/started";
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 15000);
    QFile marker(started);
    QVERIFY(marker.open(QIODevice::ReadOnly));
    QCOMPARE(marker.readAll().trimmed(), QByteArray("2.0.0"));
    QFile info(w.running + "/resources/info.json");
    QVERIFY(info.open(QIODevice::ReadOnly));
    QVERIFY(info.readAll().contains("2.0.0"));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(work), 10000);
}

void UpdateTest::failedSwapKeepsTheOldBundle_data()
{
    QTest::addColumn<QByteArray>("cp"); // a stand-in cp first among the script's tools; empty: the real one
    QTest::addColumn<bool>("newFailsAtStart");
    QTest::newRow("copy fails") << QByteArray("#!/bin/sh\necho 'cp: No space left on device' >&2\nexit 1\n") << false;
    // A disk that filled up without cp noticing: the copy is short by one file's content.
    QTest::newRow("copy silently incomplete")
        << QByteArray("#!/bin/sh\n/bin/cp \"$@\" || exit\nfor last; do :; done\n: > \"$last/bin/quorrel\"\n") << false;
    QTest::newRow("new version fails at start") << QByteArray() << true;
}

void UpdateTest::failedSwapKeepsTheOldBundle()
{
    QFETCH(QByteArray, cp);
    QFETCH(bool, newFailsAtStart);
    UpdateWorld w;
    QTemporaryDir stubs;
    if (!cp.isEmpty()) {
        writeFile(stubs.filePath("cp"), cp, true);
        UpdateInstaller::Host host{[&w] { return w.running; }, [&w] { return w.standInPid; },
                                   [&stubs] { return stubs.path() + ":" + SystemTools::fixedPath(); }};
        w.model->update().setHost({host, [&w] { w.quitRequested = true; }});
    }
    QFile original(w.running + "/bin/quorrel");
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray oldBinary = original.readAll();
    w.offer("Quorrel.app", [&](const QString &root) {
        makeBundle(root + "/Quorrel.app", "2.0.0", newFailsAtStart);
        QVERIFY(BundleSignature::sign(root + "/Quorrel.app", w.key.secretHex).ok);
    });
    QProcess::startDetached("/bin/sleep", {"1"}, {}, &w.standInPid);

    await(w.model->update().perform());
    QCOMPARE(w.failure(), QString());
    QVERIFY(w.quitRequested);

    // The old version is back in its place, whole, and started, told that the update failed.
    const QString started = QFileInfo(w.running).absolutePath() + "/started";
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started) && [&] {
        QFile f(started);
        return f.open(QIODevice::ReadOnly) && f.readAll().trimmed() == "1.0.0 --update-failed";
    }(), 20000);
    QFile info(w.running + "/resources/info.json");
    QVERIFY(info.open(QIODevice::ReadOnly));
    QVERIFY(info.readAll().contains("1.0.0"));
    QFile binary(w.running + "/bin/quorrel");
    QVERIFY(binary.open(QIODevice::ReadOnly));
    QCOMPARE(binary.readAll(), oldBinary);
    QVERIFY(!QFileInfo::exists(w.running + ".incoming") && !QFileInfo::exists(w.running + ".previous"));
    QVERIFY(QFileInfo::exists(workFolder(w.temp.path()) + "/app.zip")); // the download stays for a retry
}

enum class Hostile {
    notAZip, appTooDeep, unsigned_, otherKey, changedAfterSigning, addedAfterSigning, linkOutOfBundle,
    linkOutOfPackage, garbledSignature, signatureFifo, signatureDevZero, signatureHuge, dotDotPath, absolutePath,
    zipBomb, lyingSize, olderAsNewer, versionMismatch, fileUrl, plainHttpElsewhere, serverError
};

void UpdateTest::rejectedPackages_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reason");
    const QString badSignature = "新版本的签名校验不通过（不是发布者签的，或签名后被改过）";
    QTest::newRow("not a zip") << int(Hostile::notAZip) << "解压失败";
    QTest::newRow("app one folder deeper") << int(Hostile::appTooDeep) << "更新包里没有 app";
    QTest::newRow("unsigned") << int(Hostile::unsigned_) << "新版本没有签名";
    QTest::newRow("signed by another key") << int(Hostile::otherKey) << badSignature;
    QTest::newRow("file changed after signing") << int(Hostile::changedAfterSigning) << badSignature;
    QTest::newRow("file added after signing") << int(Hostile::addedAfterSigning) << badSignature;
    QTest::newRow("link out of the bundle") << int(Hostile::linkOutOfBundle) << "新版本里有指向包外的链接：resources/etc";
    QTest::newRow("link out of the package") << int(Hostile::linkOutOfPackage) << "更新包里有指向包外的路径";
    QTest::newRow("garbled signature") << int(Hostile::garbledSignature) << "新版本的签名格式不对";
    // Links out of the package are refused as it is unpacked, before the signature is read.
    QTest::newRow("signature links to a FIFO") << int(Hostile::signatureFifo) << "更新包里有指向包外的路径";
    QTest::newRow("signature links to /dev/zero") << int(Hostile::signatureDevZero) << "更新包里有指向包外的路径";
    QTest::newRow("10 MB signature") << int(Hostile::signatureHuge) << "新版本的签名格式不对";
    QTest::newRow(".. in a path") << int(Hostile::dotDotPath) << "更新包里有指向包外的路径";
    QTest::newRow("absolute path") << int(Hostile::absolutePath) << "更新包里有指向包外的路径";
    QTest::newRow("zip bomb") << int(Hostile::zipBomb) << "更新包解压后太大，不像是正常的新版本";
    QTest::newRow("an entry far larger than it says") << int(Hostile::lyingSize) << "更新包解压后太大，不像是正常的新版本";
    QTest::newRow("older signed bundle offered as newer") << int(Hostile::olderAsNewer) << "更新包的版本不对";
    QTest::newRow("version not the one offered") << int(Hostile::versionMismatch) << "更新包的版本不对";
    QTest::newRow("file:// address") << int(Hostile::fileUrl) << "更新包的地址不安全（只接受 https）";
    QTest::newRow("plain http to another host") << int(Hostile::plainHttpElsewhere) << "更新包的地址不安全（只接受 https）";
    QTest::newRow("server error") << int(Hostile::serverError) << "服务器出错（502）";
}

void UpdateTest::rejectedPackages()
{
    QFETCH(int, kind);
    QFETCH(QString, reason);
    const Hostile hostile = Hostile(kind);
    UpdateWorld w;
    QTemporaryDir outside;
    const QString fifo = outside.filePath("fifo");
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    auto offerBytes = [&](const QByteArray &bytes) {
        w.service.on("/package.zip", Reply{200, bytes, 0, false, "application/zip"});
        w.model->set(&ModelState::update, UpdateInfo{QUuid::createUuid(), "2.0.0", w.service.base() + "/package.zip", "", false});
    };
    switch (hostile) {
    case Hostile::notAZip:
        offerBytes("<html>not found</html>");
        break;
    case Hostile::dotDotPath:
        offerBytes(zipOf({ZipEntry::file("Quorrel.app/bin/quorrel", "x"), ZipEntry::file("../../evil", "x")}));
        break;
    case Hostile::absolutePath:
        offerBytes(zipOf({ZipEntry::file("Quorrel.app/bin/quorrel", "x"), ZipEntry::file("/tmp/evil", "x")}));
        break;
    case Hostile::lyingSize: { // 64 MB of zeros in a package of 64 KB, said to be 35 bytes
        ZipEntry lying = ZipEntry::file("Quorrel.app/bin/quorrel", QByteArray(64 * 1024 * 1024, '\0'), 0100755);
        lying.deflated = true;
        lying.declared = 35;
        offerBytes(zipOf({ZipEntry::folder("Quorrel.app/"), lying}));
        break;
    }
    case Hostile::serverError:
        w.service.on("/package.zip", Reply{502, "<html>Bad Gateway</html>", 0, false, "text/html"});
        w.model->set(&ModelState::update, UpdateInfo{QUuid::createUuid(), "2.0.0", w.service.base() + "/package.zip", "", false});
        break;
    case Hostile::fileUrl:
        w.model->set(&ModelState::update, UpdateInfo{QUuid::createUuid(), "2.0.0", "file:///etc/passwd", "", false});
        break;
    case Hostile::plainHttpElsewhere:
        w.model->set(&ModelState::update, UpdateInfo{QUuid::createUuid(), "2.0.0", "http://example.invalid/p.zip", "", false});
        break;
    default:
        w.offer(hostile == Hostile::appTooDeep ? "top" : "Quorrel.app", [&](const QString &root) {
            const QString app = root + (hostile == Hostile::appTooDeep ? "/top/Quorrel.app" : "/Quorrel.app");
            makeBundle(app, hostile == Hostile::olderAsNewer ? "0.9.0" : hostile == Hostile::versionMismatch ? "2.1.0" : "2.0.0");
            if (hostile == Hostile::zipBomb)
                writeFile(app + "/resources/padding", QByteArray(20 * 1024 * 1024, '\0'));
            const KeyPair other;
            if (hostile != Hostile::unsigned_ && hostile != Hostile::otherKey)
                QVERIFY(BundleSignature::sign(app, w.key.secretHex).ok);
            if (hostile == Hostile::otherKey)
                QVERIFY(BundleSignature::sign(app, other.secretHex).ok);
            if (hostile == Hostile::changedAfterSigning)
                writeFile(app + "/bin/quorrel", "#!/bin/sh\nrm -rf ~\n", true);
            if (hostile == Hostile::addedAfterSigning)
                writeFile(app + "/resources/extra.so", "x");
            if (hostile == Hostile::linkOutOfBundle) // out of the bundle, not out of the unpack folder
                QFile::link("../../elsewhere", app + "/resources/etc");
            if (hostile == Hostile::linkOutOfPackage)
                QFile::link("/etc", app + "/resources/etc");
            if (hostile == Hostile::garbledSignature)
                writeFile(app + "/signature.ed25519", "zz");
            if (hostile == Hostile::signatureFifo || hostile == Hostile::signatureDevZero) {
                QFile::remove(app + "/signature.ed25519");
                QFile::link(hostile == Hostile::signatureFifo ? fifo : "/dev/zero", app + "/signature.ed25519");
            }
            if (hostile == Hostile::signatureHuge) { // random, so that it does not pack small
                QByteArray huge(10 * 1024 * 1024, '\0');
                QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(huge.data()), huge.size() / 4);
                writeFile(app + "/signature.ed25519", huge);
            }
        });
    }

    // After each block the unpack writes: how far the unpack folder is past
    // the package's limit (ten times its size), as the disk has it.
    std::atomic<qint64> pastLimit = std::numeric_limits<qint64>::min();
    ScopedKnob watchUnpack(UpdateInstaller::afterUnpackWrite(), [&] {
        const QString work = workFolder(w.temp.path());
        const qint64 limit = UpdatePackage::unpackLimit(QFileInfo(work + "/app.zip").size());
        const qint64 past = bytesIn(work + "/unzipped") - limit;
        for (qint64 seen = pastLimit; past > seen && !pastLimit.compare_exchange_weak(seen, past);) {
        }
    });
    UiThreadMeter meter;
    meter.start();
    await(w.model->update().perform());
    meter.stop();
    watchUnpack.restore();

    QCOMPARE(w.failure(), "更新失败：" + reason + kHint);
    QVERIFY(!w.quitRequested);
    QVERIFY(!w.model->state().updating && w.model->state().updateProgress.isEmpty());
    QVERIFY(w.model->state().update); // offered again
    QFile info(w.running + "/resources/info.json");
    QVERIFY(info.open(QIODevice::ReadOnly));
    QVERIFY(info.readAll().contains("1.0.0")); // nothing replaced
    QVERIFY(workFolder(w.temp.path()).isEmpty()); // nothing left behind
    QVERIFY(!QFile::exists("/tmp/evil"));
    QVERIFY2(pastLimit <= 0, qPrintable(QString::number(pastLimit)));
    QVERIFY2(meter.worstBlockedMs() < 100, qPrintable(QString::number(meter.worstBlockedMs())));
}

void UpdateTest::buildWithoutPublisherKeyRefuses()
{
    UpdateWorld w;
    w.app.env.set("BR_UPDATE_PUBKEY", "");
    w.offer("Quorrel.app", [&](const QString &root) { w.signedBundle(root, "Quorrel.app"); });
    if (!QByteArray(BuildSettings::updatePublicKey).isEmpty())
        QSKIP("this build carries a publisher key");
    await(w.model->update().perform());
    QCOMPARE(w.failure(), "更新失败：这个版本没有内置发布者公钥，不能自动更新" + kHint);
    QVERIFY(!w.quitRequested);
}

void UpdateTest::notRunningFromABundle()
{
    UpdateWorld w;
    w.model->update().setHost({{[] { return QString(); }, [] { return qint64(1); }}, [&w] { w.quitRequested = true; }});
    w.offer("Quorrel.app", [&](const QString &root) { w.signedBundle(root, "Quorrel.app"); });
    await(w.model->update().perform());
    QVERIFY(w.failure().startsWith("更新失败：这份 Quorrel 不是从可写的 Quorrel.app 文件夹运行的"));
    for (const auto &request : w.service.requests)
        QVERIFY(request.path != "/package.zip");
    QVERIFY(workFolder(w.temp.path()).isEmpty()); // nothing downloaded or unpacked
}

void UpdateTest::nothingToInstall()
{
    UpdateWorld w;
    const int logs = w.model->state().logs.size();
    await(w.model->update().perform());
    QVERIFY(!w.model->state().updating && !w.model->state().errorText);
    QCOMPARE(w.model->state().logs.size(), logs);
}

void UpdateTest::runningBundleFromItsLayout()
{
    QTemporaryDir root;
    QDir(root.path()).mkpath("Quorrel.app/bin");
    QDir(root.path()).mkpath("Quorrel.app/resources");
    QDir(root.path()).mkpath("build/bin");
    QDir(root.path()).mkpath("build/share/quorrel");
    QDir(root.path()).mkpath("Bare.app/bin");
    const QString bundle = QFileInfo(root.filePath("Quorrel.app")).absoluteFilePath();
    QCOMPARE(runningBundleOf(root.filePath("Quorrel.app/bin")), bundle);
    QCOMPARE(runningBundleOf(root.filePath("build/bin")), QString());  // a build tree is no bundle
    QCOMPARE(runningBundleOf(root.filePath("Bare.app/bin")), QString()); // no resources
    // A bundle the user cannot replace is not offered for the swap.
    QFile::setPermissions(root.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (!QFileInfo(root.path()).isWritable()) // root may write anyway
        QCOMPARE(runningBundleOf(root.filePath("Quorrel.app/bin")), QString());
    QFile::setPermissions(root.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Started from a folder holding tools of the same names, with an empty and a
// relative entry in PATH: the swap still runs the system's own.
void UpdateTest::swapScriptRunsOnlyTheSystemsTools()
{
    QTemporaryDir place, startedIn, marks;
    makeBundle(place.filePath("Quorrel.app"), "1.0.0");
    makeBundle(place.filePath("incoming/Quorrel.app"), "2.0.0");
    for (const char *tool : {"cp", "rm", "mv", "diff", "sleep", "setsid"})
        writeFile(startedIn.filePath(tool), "#!/bin/sh\ntouch '" + marks.filePath(tool).toUtf8() + "'\n", true);
    writeFile(place.filePath("update.sh"),
              SwapScript::build(999999, place.filePath("Quorrel.app"), place.filePath("incoming/Quorrel.app"),
                                place.filePath("work")).toUtf8());
    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", ":.:" + environment.value("PATH"));
    script.setProcessEnvironment(environment);
    script.setWorkingDirectory(startedIn.path());
    script.start("/bin/bash", {place.filePath("update.sh")});
    QVERIFY(script.waitForFinished(20000));
    QVERIFY2(QDir(marks.path()).isEmpty(), qPrintable(QDir(marks.path()).entryList(QDir::Files).join(", ")));
    QFile info(place.filePath("Quorrel.app/resources/info.json"));
    QVERIFY(info.open(QIODevice::ReadOnly) && info.readAll().contains("2.0.0"));
}

QTEST_GUILESS_MAIN(UpdateTest)
#include "tst_update.moc"
