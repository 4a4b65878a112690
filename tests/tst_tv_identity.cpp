// One TV however adb names it, and what adb says about pairing with a code.
#include <QTest>

#include "tvlink/DeviceList.h"
#include "tvlink/PairingAnswers.h"
#include "tvlink/TvIdentity.h"

using Guids = TvIdentity::Guids;
Q_DECLARE_METATYPE(Guids)

class TvIdentityTest : public QObject {
    Q_OBJECT
private slots:
    void chosenByAddressOrGuid_data();
    void chosenByAddressOrGuid();
    void listedTwiceIsOneTv_data();
    void listedTwiceIsOneTv();
    void stateOfTheTvNotTheSerial();
    void pairAnswers_data();
    void pairAnswers();
    void versionsAndServers();
    void codesAsTyped_data();
    void codesAsTyped();
};

namespace {
const QString header = QStringLiteral("List of devices attached\n");
const QString byAddress = QStringLiteral("192.168.1.20:37123      device product:sabrina model:Chromecast device:sabrina transport_id:1\n");
const QString byName = QStringLiteral("adb-2233fd19-9mU6UL._adb-tls-connect._tcp device product:sabrina model:Chromecast device:sabrina transport_id:2\n");
const QString byNameTwo = QStringLiteral("adb-2233fd19-9mU6UL (2)._adb-tls-connect._tcp device product:sabrina model:Chromecast device:sabrina transport_id:3\n");
const QString newPort = QStringLiteral("192.168.1.20:41877      device product:sabrina model:Chromecast device:sabrina transport_id:4\n");
const QString oldPortOffline = QStringLiteral("192.168.1.20:37123      offline transport_id:1\n");
const QString otherTv = QStringLiteral("192.168.1.21:5555       device product:tvsim model:Bedroom device:tvsim transport_id:5\n");
const QString emulatorA = QStringLiteral("127.0.0.1:15555         device product:tvsim model:A device:tvsim transport_id:6\n");
const Guids known{{QStringLiteral("adb-2233fd19-9mU6UL"), QStringLiteral("192.168.1.20")}};
}

void TvIdentityTest::chosenByAddressOrGuid_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("wishes");
    QTest::addColumn<Guids>("guids");
    QTest::addColumn<QString>("expected"); // empty: none

    QTest::newRow("connected by address, listed by its mDNS name only")
        << header + byName << QStringList{"192.168.1.20:37123"} << known << byName.section(' ', 0, 0);
    QTest::newRow("the mDNS name with (2), guid known")
        << header + byNameTwo << QStringList{"192.168.1.20:37123"} << known << QStringLiteral("adb-2233fd19-9mU6UL (2)._adb-tls-connect._tcp");
    QTest::newRow("its mDNS name is not another TV's address")
        << header + byName << QStringList{"192.168.1.21:5555"} << known << QString();
    QTest::newRow("guid unknown: an mDNS name is not the wished address")
        << header + byName << QStringList{"192.168.1.20:37123"} << Guids() << QString();
    QTest::newRow("after a reboot: the same TV on its new port")
        << header + oldPortOffline + newPort << QStringList{"192.168.1.20:37123"} << known << QStringLiteral("192.168.1.20:41877");
    QTest::newRow("another port of an address not known as wireless is another device")
        << header + emulatorA << QStringList{"127.0.0.1:15556"} << known << QString();
    QTest::newRow("wished by its mDNS name, listed by address")
        << header + byAddress << QStringList{"adb-2233fd19-9mU6UL._adb-tls-connect._tcp"} << known << QStringLiteral("192.168.1.20:37123");
    QTest::newRow("the exact serial before one of the same TV")
        << header + newPort + byAddress << QStringList{"192.168.1.20:37123"} << known << QStringLiteral("192.168.1.20:37123");
}

void TvIdentityTest::chosenByAddressOrGuid()
{
    QFETCH(QString, output);
    QFETCH(QStringList, wishes);
    QFETCH(Guids, guids);
    QFETCH(QString, expected);
    const auto chosen = DeviceList::choose(output, wishes, guids);
    QCOMPARE(chosen ? chosen->serial : QString(), expected);
}

void TvIdentityTest::listedTwiceIsOneTv_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<Guids>("guids");
    QTest::addColumn<QStringList>("usable");

    QTest::newRow("address and mDNS name, guid known") << header + byAddress + byName << known << QStringList{"192.168.1.20:37123"};
    QTest::newRow("address and mDNS name, same fields, guid unknown")
        << header + byName + byAddress << Guids() << QStringList{"192.168.1.20:37123"};
    QTest::newRow("mDNS name of another model stays")
        << header + otherTv + byName << Guids() << QStringList{"192.168.1.21:5555", "adb-2233fd19-9mU6UL._adb-tls-connect._tcp"};
    QTest::newRow("two TVs stay two") << header + byAddress + otherTv << known << QStringList{"192.168.1.20:37123", "192.168.1.21:5555"};
}

void TvIdentityTest::listedTwiceIsOneTv()
{
    QFETCH(QString, output);
    QFETCH(Guids, guids);
    QFETCH(QStringList, usable);
    QStringList serials;
    for (const DeviceList::Device &d : DeviceList::usable(output, guids))
        serials.append(d.serial);
    QCOMPARE(serials, usable);
    // A first start with the same TV listed twice chooses it.
    QCOMPARE(DeviceList::choose(output, QStringList(), guids).has_value(), usable.size() == 1);
}

void TvIdentityTest::stateOfTheTvNotTheSerial()
{
    QCOMPARE(DeviceList::stateOf(header + oldPortOffline + newPort, QStringLiteral("192.168.1.20:37123"), known),
             DeviceList::State::device);
    QCOMPARE(DeviceList::stateOf(header + oldPortOffline, QStringLiteral("192.168.1.20:37123"), known), DeviceList::State::offline);
    QCOMPARE(DeviceList::stateOf(header + byName, QStringLiteral("192.168.1.20:37123"), known), DeviceList::State::device);
    QCOMPARE(DeviceList::stateOf(header + byName, QStringLiteral("192.168.1.20:37123"), Guids()), std::nullopt);
}

void TvIdentityTest::pairAnswers_data()
{
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("guid");
    using P = PairingAnswers::Pair;
    QTest::newRow("paired, code on standard input")
        << "Enter pairing code: Successfully paired to 192.168.1.20:37099 [guid=adb-2233fd19-9mU6UL]\n" << "" << 0
        << int(P::paired) << "adb-2233fd19-9mU6UL";
    QTest::newRow("every failure's one line") << "" << "error: protocol fault (couldn't read status message): Success\n" << 1
                                              << int(P::failed) << "";
    QTest::newRow("adb 29") << "" << "adb: unknown command pair\n" << 1 << int(P::tooOld) << "";
    QTest::newRow("a 29 server") << "" << "error: unknown host service\n" << 1 << int(P::oldServer) << "";
    QTest::newRow("no code") << "" << "adb: No pairing code provided\n" << 1 << int(P::noCode) << "";
    QTest::newRow("a guid that is no name") << "Successfully paired to 1.2.3.4:5 [guid=adb-$(reboot)]\n" << "" << 0
                                            << int(P::other) << "";
    QTest::newRow("success words with a failed exit") << "Successfully paired to 1.2.3.4:5 [guid=adb-x-AbCdEf]\n" << "" << 1
                                                      << int(P::other) << "";
}

void TvIdentityTest::pairAnswers()
{
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(int, code);
    QFETCH(int, kind);
    QFETCH(QString, guid);
    CmdResult said;
    said.out = out;
    said.err = err;
    said.code = code;
    const PairingAnswers::PairAnswer answer = PairingAnswers::pairAnswer(said);
    QCOMPARE(int(answer.kind), kind);
    QCOMPARE(answer.guid, guid);
}

void TvIdentityTest::versionsAndServers()
{
    QCOMPARE(PairingAnswers::adbMajorVersion("Android Debug Bridge version 1.0.41\nVersion 29.0.6-debian\nInstalled as /usr/bin/adb\n"), 29);
    QCOMPARE(PairingAnswers::adbMajorVersion("Android Debug Bridge version 1.0.41\nVersion 34.0.5-debian\n"), 34);
    QCOMPARE(PairingAnswers::adbMajorVersion("adb: command not found"), std::nullopt);
    QVERIFY(!PairingAnswers::canPair(29));
    QVERIFY(PairingAnswers::canPair(30));
    QVERIFY(PairingAnswers::serverCanPair("shell_v2,cmd,stat_v2,ls_v2,track_app,sendrecv_v2,sendrecv_v2_brotli,openscreen_mdns\n"));
    QVERIFY(!PairingAnswers::serverCanPair("shell_v2,cmd,stat_v2,ls_v2,fixed_push_mkdir,apex,abb\n"));
    QVERIFY(!PairingAnswers::serverCanPair("sendrecv_v2_brotli"));
    QCOMPARE(PairingAnswers::guidOfSerial("adb-RFCY70TM9FY-DaTjhY._adb-tls-connect._tcp"), QStringLiteral("adb-RFCY70TM9FY-DaTjhY"));
    QCOMPARE(PairingAnswers::guidOfSerial("adb-2233fd19-9mU6UL (2)._adb-tls-connect._tcp"), QStringLiteral("adb-2233fd19-9mU6UL"));
    QCOMPARE(PairingAnswers::guidOfSerial("192.168.1.20:5555"), std::nullopt);
    QCOMPARE(PairingAnswers::guidOfSerial("adb-x._adb._tcp"), std::nullopt);
}

void TvIdentityTest::codesAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("code"); // empty: refused
    QTest::newRow("six digits") << "482913" << "482913";
    QTest::newRow("full-width, as a Chinese input method types") << QStringLiteral("４８２９１３") << "482913";
    QTest::newRow("spaced as the TV shows it") << " 482 913 " << "482913";
    QTest::newRow("five digits") << "48291" << "";
    QTest::newRow("seven digits") << "4829130" << "";
    QTest::newRow("a letter") << "48291a" << "";
    QTest::newRow("a command") << "123456;reboot" << "";
    QTest::newRow("Arabic-Indic digits are not the TV's") << QStringLiteral("٤٨٢٩١٣") << "";
}

void TvIdentityTest::codesAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, code);
    QCOMPARE(PairingAnswers::pairingCode(typed).value_or(QString()), code);
}

QTEST_GUILESS_MAIN(TvIdentityTest)
#include "tst_tv_identity.moc"
