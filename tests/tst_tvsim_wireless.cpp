// Wireless debugging on the simulated TV (Android 11+, all that TVs on
// Android TV 14 offer), driven through the real adb 34: pair with the code
// shown, then connect over TLS to the port shown.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "support/AdbHarness.h"
#include "tvsim/AdbKey.h"

using namespace TestSupport;
using namespace TvSim;

class TvSimWirelessTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pairsThenConnects();
    void pairingWindow_data();
    void pairingWindow();
    void connectRefused_data();
    void connectRefused();
    void comesBackOnANewPort_data();
    void comesBackOnANewPort();
    void serveCommandPrintsPortsAndCode();
    void besideQtsOwnTls();
    void cleanupTestCase();

private:
    int retries_ = 0; // connects tried again after adb 34's TLS hello overtook its STLS
    int helloBeforeStls_ = 0;
    int connects_ = 0;
};

namespace {

// Every failure of `adb pair` reads the same; the reason is only in the server's log.
const QString kPairRefused = QStringLiteral("error: protocol fault (couldn't read status message): Success");

SimulatedTv::Options wirelessTv()
{
    SimulatedTv::Options options;
    options.wireless = true;
    options.address = freshLoopbackAddress();
    return options;
}

QString hostPort(const SimulatedTv &tv, quint16 port) { return tv.address() + ':' + QString::number(port); }

bool listening(const QString &address, quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(address, port);
    return socket.waitForConnected(2000);
}

// This computer's public key as the TV stores it.
QByteArray publicKey(const QTemporaryDir &home)
{
    QFile file(home.filePath(".android/adbkey.pub"));
    return file.open(QIODevice::ReadOnly) ? AdbKey::keyText(file.readAll()) : QByteArray();
}

// A connection to the pairing port that is no pairing: garbage, then gone.
void failedConnection(const QString &address, quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(address, port);
    QVERIFY(socket.waitForConnected(2000));
    socket.write("GET / HTTP/1.0\r\n\r\n");
    socket.waitForBytesWritten(1000);
    socket.disconnectFromHost();
}

}

void TvSimWirelessTest::initTestCase()
{
    AdbHarness adb;
    if (adb.toolsVersion() < 34)
        QSKIP("pairing needs adb 34 (Debian 12: adb from bookworm-backports)");
}

void TvSimWirelessTest::pairsThenConnects()
{
    QTemporaryDir home;
    AdbHarness adb(home.path());
    SimulatedTv::Options options = wirelessTv();
    options.port = 5555;
    SimulatedTv tv(options);
    QVERIFY2(tv.start(), qPrintable(tv.lastError()));
    QVERIFY(tv.wirelessOn() && tv.pairingOpen());
    QVERIFY(tv.pairingPort() != 0 && tv.connectPort() != 0 && tv.pairingPort() != tv.connectPort());
    QVERIFY(QRegularExpression("^\\d{6}$").match(tv.pairingCode()).hasMatch());
    QVERIFY2(QRegularExpression("^adb-[0-9a-f]{8}-[A-Za-z0-9]{6}$").match(tv.guid()).hasMatch(), qPrintable(tv.guid()));
    QVERIFY(!listening(tv.address(), 5555)); // the classic port stays closed
    QCOMPARE(tv.serial(), hostPort(tv, tv.connectPort()));
    adb.run({"start-server"});

    const QString pairing = hostPort(tv, tv.pairingPort());
    QElapsedTimer clock;
    clock.start();
    const CmdResult paired = adb.pair(tv, tv.pairingCode());
    const qint64 pairMs = clock.elapsed();
    QVERIFY2(paired.out.contains("Successfully paired to " + pairing + " [guid=" + tv.guid() + "]"),
             qPrintable(paired.out + paired.err));
    QCOMPARE(paired.code, 0);
    QVERIFY(QFile::exists(home.filePath(".android/adb_known_hosts.pb")));
    QCOMPARE(tv.state().adbKeys, QSet<QByteArray>{publicKey(home)});
    // One pairing closes the screen: its port with it.
    QVERIFY(!tv.pairingOpen());
    QCOMPARE(tv.pairingPort(), quint16(0));
    QCOMPARE(adb.pair(pairing, tv.pairingCode()).err.trimmed(), kPairRefused);

    clock.restart();
    QCOMPARE(adb.connectWireless(tv).out.trimmed(), "connected to " + tv.serial());
    const qint64 connectMs = clock.elapsed();
    ++connects_;
    QVERIFY(adb.run({"devices", "-l"}).out.contains(QRegularExpression(
        QRegularExpression::escape(tv.serial()) + " +device product:tvsim model:Mi_TV_4A device:tvsim transport_id:")));
    const CmdResult model = adb.shell(tv, "getprop ro.product.model");
    QCOMPARE(model.out, QString("Mi_TV_4A\n"));
    QCOMPARE(model.code, 0);
    const CmdResult exitCode = adb.shell(tv, "ls /no/such/dir");
    QCOMPARE(exitCode.code, 1); // shell v2 inside TLS keeps the remote exit code
    retries_ += adb.connectRetries();
    helloBeforeStls_ += tv.helloBeforeStls();
    qInfo("adb pair %lld ms, adb connect %lld ms (%d retries)", pairMs, connectMs, adb.connectRetries());
}

// The pairing screen takes one right code while it is open, and gives up
// after 20 failed connections of any kind.
void TvSimWirelessTest::pairingWindow_data()
{
    QTest::addColumn<bool>("rightCode");
    QTest::addColumn<bool>("closeFirst");
    QTest::addColumn<int>("failuresBefore");
    QTest::addColumn<bool>("pairs");
    QTest::addColumn<bool>("openAfter");
    QTest::newRow("wrong code") << false << false << 0 << false << true;
    QTest::newRow("screen closed") << true << true << 0 << false << false;
    QTest::newRow("19 failed connections before") << true << false << 19 << true << false;
    QTest::newRow("20 failed connections before") << true << false << 20 << false << false;
}

void TvSimWirelessTest::pairingWindow()
{
    QFETCH(bool, rightCode);
    QFETCH(bool, closeFirst);
    QFETCH(int, failuresBefore);
    QFETCH(bool, pairs);
    QFETCH(bool, openAfter);
    QTemporaryDir home;
    AdbHarness adb(home.path());
    SimulatedTv tv(wirelessTv());
    QVERIFY(tv.start());
    adb.run({"start-server"});
    const QString code = tv.pairingCode();
    const QString pairing = hostPort(tv, tv.pairingPort());
    for (int i = 0; i < failuresBefore; ++i)
        failedConnection(tv.address(), tv.pairingPort());
    QTRY_COMPARE(tv.wireless()->failures(), failuresBefore);
    if (closeFirst)
        QVERIFY(tv.setPairing(false));
    QString wrong = code;
    wrong[0] = QChar('0' + (code.at(0).digitValue() + 1) % 10);

    const CmdResult r = adb.pair(pairing, rightCode ? code : wrong);
    QCOMPARE(r.code, pairs ? 0 : 1);
    if (pairs) {
        QVERIFY2(r.out.contains("Successfully paired to " + pairing), qPrintable(r.out + r.err));
        QCOMPARE(tv.state().adbKeys, QSet<QByteArray>{publicKey(home)});
    } else {
        QCOMPARE(r.err.trimmed(), kPairRefused);
        QVERIFY(tv.state().adbKeys.isEmpty());
    }
    QCOMPARE(tv.pairingOpen(), openAfter);
    QCOMPARE(tv.pairingCode(), code); // a wrong try leaves the code shown as it is
}

// Only a computer the TV paired with gets through the connect port's TLS.
void TvSimWirelessTest::connectRefused_data()
{
    QTest::addColumn<bool>("revoked");
    QTest::newRow("another computer paired") << false;
    QTest::newRow("paired, then revoked") << true;
}

void TvSimWirelessTest::connectRefused()
{
    QFETCH(bool, revoked);
    SimulatedTv tv(wirelessTv());
    QVERIFY(tv.start());
    if (!revoked) {
        QTemporaryDir otherHome;
        AdbHarness other(otherHome.path());
        other.run({"start-server"});
        QCOMPARE(other.pair(tv, tv.pairingCode()).code, 0);
        QCOMPARE(tv.state().adbKeys.size(), 1);
    }
    QTemporaryDir home;
    AdbHarness adb(home.path());
    adb.run({"start-server"});
    if (revoked) {
        QCOMPARE(adb.pair(tv, tv.pairingCode()).code, 0);
        QCOMPARE(adb.connectWireless(tv).out.trimmed(), "connected to " + tv.serial());
        ++connects_;
        tv.revoke();
        QVERIFY(tv.state().adbKeys.isEmpty());
        // Cut off: once adb's retry fails the handshake the address leaves its list.
        QTRY_VERIFY_WITH_TIMEOUT(!adb.run({"devices"}).out.contains(tv.serial()), 15000);
    }
    QCOMPARE(adb.connectWireless(tv).out.trimmed(), "failed to connect to " + tv.serial());
    QVERIFY(!adb.run({"devices"}).out.contains(tv.serial()));
    QCOMPARE(adb.shell(tv, "echo hi").code, 1);
    QVERIFY(tv.wirelessOn()); // refusing a computer changes nothing on the TV
}

// Wireless debugging comes back on a new port, every time it is switched on
// and after every reboot; a paired computer connects without pairing again.
void TvSimWirelessTest::comesBackOnANewPort_data()
{
    QTest::addColumn<bool>("reboot");
    QTest::newRow("reboot") << true;
    QTest::newRow("switched off and on") << false;
}

void TvSimWirelessTest::comesBackOnANewPort()
{
    QFETCH(bool, reboot);
    QTemporaryDir home;
    AdbHarness adb(home.path());
    SimulatedTv tv(wirelessTv());
    QVERIFY(tv.start());
    adb.run({"start-server"});
    QCOMPARE(adb.pair(tv, tv.pairingCode()).code, 0);
    QCOMPARE(adb.connectWireless(tv).out.trimmed(), "connected to " + tv.serial());
    ++connects_;
    QCOMPARE(adb.shell(tv, "echo hi").out, QString("hi\n"));
    const quint16 before = tv.connectPort();

    if (reboot)
        tv.reboot();
    else
        QVERIFY(tv.setWireless(false));
    QVERIFY(!tv.wirelessOn());
    QCOMPARE(tv.connectPort(), quint16(0));
    QCOMPARE(tv.pairingPort(), quint16(0));
    QVERIFY(!listening(tv.address(), before));
    QVERIFY(!tv.setPairing(true)); // the pairing screen needs wireless debugging on

    QVERIFY(tv.setWireless(true));
    QVERIFY(tv.connectPort() != 0 && tv.connectPort() != before);
    QVERIFY(!tv.pairingOpen());
    const CmdResult again = adb.connectWireless(tv);
    QVERIFY2(again.out.trimmed() == "connected to " + tv.serial(),
             qPrintable(QString("%1 (hellos before STLS: %2)").arg(again.out.trimmed()).arg(tv.helloBeforeStls())));
    ++connects_;
    QCOMPARE(adb.shell(tv, "getprop ro.product.model").out, QString("Mi_TV_4A\n"));
    QCOMPARE(tv.state().adbKeys, QSet<QByteArray>{publicKey(home)});
    retries_ += adb.connectRetries();
    helloBeforeStls_ += tv.helloBeforeStls();
}

// `tvsim serve --wireless`: the lines a bench reads, and the controls that change them.
void TvSimWirelessTest::serveCommandPrintsPortsAndCode()
{
    QTemporaryDir home;
    AdbHarness adb(home.path());
    adb.run({"start-server"});
    QProcess tvsim;
    tvsim.start(QCoreApplication::applicationDirPath() + "/tvsim", {"serve", "--wireless"});
    QVERIFY(tvsim.waitForStarted());
    auto next = [&tvsim] {
        QElapsedTimer clock;
        clock.start();
        while (!tvsim.canReadLine() && clock.elapsed() < 10000)
            QTest::qWait(5);
        return QString::fromUtf8(tvsim.readLine()).trimmed();
    };
    auto control = [&tvsim](const QByteArray &line) { tvsim.write(line + '\n'); };
    const QRegularExpression pairingLine("^pairing (127\\.0\\.0\\.1:\\d+) code (\\d{6}) guid (adb-[0-9a-f]{8}-[A-Za-z0-9]{6})$");
    const QRegularExpression connectLine("^connect 127\\.0\\.0\\.1:(\\d+)$");

    QRegularExpressionMatch screen = pairingLine.match(next());
    QVERIFY(screen.hasMatch());
    const QString guid = screen.captured(3);
    const QRegularExpressionMatch first = connectLine.match(next());
    QVERIFY(first.hasMatch());

    control("code 123456");
    screen = pairingLine.match(next());
    QCOMPARE(screen.captured(2), QString("123456"));
    QCOMPARE(screen.captured(3), guid);
    QCOMPARE(next(), first.captured(0));
    QVERIFY(adb.pair(screen.captured(1), "123456").out.contains("[guid=" + guid + "]"));
    QVERIFY(next().startsWith("paired "));
    QCOMPARE(next(), QString("pairing off"));
    QCOMPARE(next(), first.captured(0));

    control("reboot");
    QCOMPARE(next(), QString("pairing off"));
    QCOMPARE(next(), QString("connect off"));
    control("wireless on");
    QCOMPARE(next(), QString("pairing off"));
    const QRegularExpressionMatch again = connectLine.match(next());
    QVERIFY(again.hasMatch());
    QVERIFY(again.captured(1) != first.captured(1));
    control("pairing on");
    screen = pairingLine.match(next());
    QVERIFY(screen.hasMatch());
    QCOMPARE(screen.captured(3), guid);

    control("quit");
    QVERIFY(tvsim.waitForFinished(5000));
    QCOMPARE(tvsim.exitCode(), 0);
}

// The TV's BoringSSL and the OpenSSL of Qt's TLS plugin (which the app's
// HTTPS loads) share one test process: each keeps to its own functions.
void TvSimWirelessTest::besideQtsOwnTls()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("Qt has no TLS backend here");
    QTemporaryDir home;
    AdbHarness adb(home.path());
    SimulatedTv tv(wirelessTv());
    QVERIFY(tv.start());
    adb.run({"start-server"});
    QCOMPARE(adb.pair(tv, tv.pairingCode()).code, 0);
    QCOMPARE(adb.connectWireless(tv).out.trimmed(), "connected to " + tv.serial());
    ++connects_;
    QCOMPARE(adb.shell(tv, "echo hi").out, QString("hi\n"));
    // OpenSSL parses a certificate (a fresh Debian may have no system CAs to parse).
    static const QByteArray pem =
        "-----BEGIN CERTIFICATE-----\n"
        "MIIBfzCCASWgAwIBAgIUUjrbE9oqeby1CA+ZqzYfM/bcr4cwCgYIKoZIzj0EAwIw\n"
        "FTETMBEGA1UEAwwKdHZzaW0tdGVzdDAeFw0yNzAxMDQwNjUxNDFaFw0zNzAxMDEw\n"
        "NjUxNDFaMBUxEzARBgNVBAMMCnR2c2ltLXRlc3QwWTATBgcqhkjOPQIBBggqhkjO\n"
        "PQMBBwNCAAQiLsbnaOB23KSCl0wUCxLSIgHGPiMm03wlK+fZsPo1a44GF2CdTlTN\n"
        "yfRXa0w9s+nU45+QpnDnnZkJdBDbZrlyo1MwUTAdBgNVHQ4EFgQUgNF0pqJy3CfH\n"
        "8F8EV/9LznbM0GYwHwYDVR0jBBgwFoAUgNF0pqJy3CfH8F8EV/9LznbM0GYwDwYD\n"
        "VR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNIADBFAiBVCPUX6pI9wisMgt/pPcHZ\n"
        "9fbZLU8UPi9JB1k45VysQgIhAJp1Ei7/w526l8/Ra3A/EZlwdg7/LANPQsVtMZ/N\n"
        "Fnn3\n"
        "-----END CERTIFICATE-----\n";
    const QSslCertificate certificate(pem, QSsl::Pem);
    QVERIFY(!certificate.isNull());
    QCOMPARE(certificate.subjectInfo(QSslCertificate::CommonName), QStringList{"tvsim-test"});
    QVERIFY(QSslSocket::sslLibraryVersionString().startsWith("OpenSSL"));
    retries_ += adb.connectRetries();
    helloBeforeStls_ += tv.helloBeforeStls();
}

void TvSimWirelessTest::cleanupTestCase()
{
    qInfo("%d wireless connects: %d tried again, %d TLS hellos before STLS seen by the TVs", connects_, retries_,
          helloBeforeStls_);
}

QTEST_GUILESS_MAIN(TvSimWirelessTest)
#include "tst_tvsim_wireless.moc"
