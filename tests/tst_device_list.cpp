// Choosing the TV from `adb devices -l` output captured from the real client.
#include <QTest>

#include "tvlink/DeviceList.h"
#include "tvlink/FoundTvs.h"
#include "tvlink/TvAddress.h"
#include "support/ScopedKnob.h"

using DeviceList::Device;
using OptDevice = std::optional<Device>;
using OptSerial = std::optional<QString>;
Q_DECLARE_METATYPE(OptDevice)
Q_DECLARE_METATYPE(OptSerial)

class DeviceListTest : public QObject {
    Q_OBJECT
private slots:
    void choose_data();
    void choose();
    void chooseAmongWishes_data();
    void chooseAmongWishes();
    void typedAddresses_data();
    void typedAddresses();
    void tvsHeardOnTheNetwork();
    void addressesATvCanHave_data();
    void addressesATvCanHave();
    void aFloodHidesNoTv();
    void wirelessDebuggingTv();
};

void DeviceListTest::choose_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<OptSerial>("preferred");
    QTest::addColumn<OptDevice>("expected");
    const QString header = "List of devices attached\n";
    const QString tv = "192.168.1.20:5555      device product:tvsim model:Mi_TV_4A device:tvsim transport_id:1\n";
    const QString usb = "0123456789ABCDEF       device usb:1-1 product:sabrina model:Chromecast device:sabrina "
                        "transport_id:2\n";

    QTest::newRow("header only") << header + "\n" << OptSerial() << OptDevice();
    QTest::newRow("empty output") << QString() << OptSerial() << OptDevice();
    QTest::newRow("offline") << header + "192.168.1.20:5555      offline transport_id:1\n" << OptSerial() << OptDevice();
    QTest::newRow("unauthorized") << header + "192.168.1.20:5555      unauthorized transport_id:1\n" << OptSerial()
                                  << OptDevice();
    QTest::newRow("model name") << header + tv << OptSerial() << OptDevice(Device{"192.168.1.20:5555", "Mi TV 4A"});
    QTest::newRow("model missing")
        << header + "192.168.1.20:5555\tdevice\n" << OptSerial() << OptDevice(Device{"192.168.1.20:5555", "192.168.1.20:5555"});
    QTest::newRow("model: with nothing after it")
        << header + "10.0.0.7:5555 device model:\n" << OptSerial() << OptDevice(Device{"10.0.0.7:5555", "10.0.0.7:5555"});
    QTest::newRow("offline first, usable second")
        << header + "10.0.0.7:5555 offline\n" + tv << OptSerial() << OptDevice(Device{"192.168.1.20:5555", "Mi TV 4A"});
    QTest::newRow("several, nothing remembered: the parent chooses") << header + tv + usb << OptSerial() << OptDevice();
    QTest::newRow("several: the preferred")
        << header + tv + usb << OptSerial("0123456789ABCDEF") << OptDevice(Device{"0123456789ABCDEF", "Chromecast"});
    // The parent's TV away: never another one in its place.
    QTest::newRow("the parent's TV not listed") << header + tv + usb << OptSerial("10.9.9.9:5555") << OptDevice();
    QTest::newRow("the parent's TV offline") << header + "10.0.0.7:5555 offline\n" + tv << OptSerial("10.0.0.7:5555")
                                             << OptDevice();
}

void DeviceListTest::choose()
{
    QFETCH(QString, output);
    QFETCH(OptSerial, preferred);
    QFETCH(OptDevice, expected);
    const OptDevice chosen = DeviceList::choose(output, preferred);
    QCOMPARE(chosen.has_value(), expected.has_value());
    if (expected) {
        QCOMPARE(chosen->serial, expected->serial);
        QCOMPARE(chosen->name, expected->name);
    }
}

void DeviceListTest::chooseAmongWishes_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("wishes");
    QTest::addColumn<QString>("expected"); // empty: none
    const QString header = "List of devices attached\n";
    const QString livingRoom = "192.168.1.20:5555      device product:tvsim model:Living_Room transport_id:1\n";
    const QString bedroom = "192.168.1.21:5555      device product:tvsim model:Bedroom transport_id:2\n";
    const QString asleep = "192.168.1.22:5555      offline transport_id:3\n";

    QTest::newRow("the wish, though adb lists it second")
        << header + livingRoom + bedroom << QStringList{"192.168.1.21:5555", "192.168.1.20:5555"} << "192.168.1.21:5555";
    QTest::newRow("the first wish away: the next wish, not adb's first")
        << header + livingRoom + asleep + bedroom << QStringList{"192.168.1.22:5555", "192.168.1.21:5555"}
        << "192.168.1.21:5555";
    QTest::newRow("no wish listed: none") << header + asleep + livingRoom + bedroom << QStringList{"10.9.9.9:5555"}
                                          << QString();
    QTest::newRow("no wishes, two TVs: none") << header + bedroom + livingRoom << QStringList() << QString();
    QTest::newRow("no wishes, one TV: that one") << header + asleep + bedroom << QStringList() << "192.168.1.21:5555";
}

void DeviceListTest::chooseAmongWishes()
{
    QFETCH(QString, output);
    QFETCH(QStringList, wishes);
    QFETCH(QString, expected);
    const OptDevice chosen = DeviceList::choose(output, wishes);
    QCOMPARE(chosen ? chosen->serial : QString(), expected);
}

// Addresses as parents type them: what a Chinese input method makes of them
// is cleaned up; what is still no address is refused, saying what is wrong.
void DeviceListTest::typedAddresses_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("address"); // empty: refused
    QTest::addColumn<QString>("why");     // the start of the refusal
    QTest::newRow("plain") << "192.168.1.20" << "192.168.1.20" << "";
    QTest::newRow("with a port") << "192.168.1.20:5556" << "192.168.1.20:5556" << "";
    QTest::newRow("full-width digits and 。") << "１９２。１６８。１。２０" << "192.168.1.20" << "";
    QTest::newRow("full-width ．and ：") << "192．168．100．123：5555" << "192.168.100.123:5555" << "";
    QTest::newRow("blanks inside and around") << " 192.168.1. 20 \u3000" << "192.168.1.20" << "";
    QTest::newRow("a full stop at the end") << "192.168.1.20。" << "192.168.1.20" << "";
    QTest::newRow("a host name") << "living-room-tv.local" << "living-room-tv.local" << "";
    QTest::newRow("empty") << " \u3000" << "" << "先填电视的 IP";
    QTest::newRow("three parts") << "192.168.1" << "" << "「192.168.1」不是完整的 IP 地址";
    QTest::newRow("a part over 255") << "192.168.1.256" << "" << "「192.168.1.256」不是完整的 IP 地址";
    QTest::newRow("a Chinese comma") << "192，168，1，20" << "" << "电视地址里有「，」";
    QTest::newRow("a port out of range") << "192.168.1.20:99999" << "" << "冒号后面的端口「99999」不对";
    QTest::newRow("a port with words") << "192.168.1.20:abc" << "" << "冒号后面的端口「abc」不对";
    QTest::newRow("two colons") << "192.168.1.20:55:55" << "" << "冒号后面的端口「55:55」不对";
    QTest::newRow("no host") << ":5555" << "" << "冒号前面少了电视的 IP";
    QTest::newRow("a shell word") << "tv;reboot" << "" << "电视地址里有「;」";
    QTest::newRow("an option for adb") << "-s" << "" << "「-s」不像电视的地址";
    // adb's resolver reads a leading 0 as octal (192.168.001.020 reaches
    // 192.168.1.16): each part is the decimal number the parent meant.
    QTest::newRow("leading zeros") << "192.168.001.020" << "192.168.1.20" << "";
    QTest::newRow("leading zeros in the port") << "192.168.1.20:05555" << "192.168.1.20:5555" << "";
    QTest::newRow("zero itself") << "10.0.00.1" << "10.0.0.1" << "";
    QTest::newRow("a part of many zeros over 255") << "192.168.0001.0256" << "" << "「192.168.0001.0256」不是完整的 IP 地址";
    QTest::newRow("an IPv6 address") << "2001:db8::1" << "" << "这是 IPv6 地址";
    QTest::newRow("an IPv6 address in brackets") << "[fe80::1]:5555" << "" << "这是 IPv6 地址";
    // A refusal quotes a few dozen characters, never the whole input.
    QTest::newRow("a very long name") << "tv-" + QString(10000, 'a') << "" << "「tv-aaaaaaaaaaaaaaaaaaaaa…」不像电视的地址";
    QTest::newRow("a very long port") << "192.168.1.20:" + QString(10000, '9') << "" << "冒号后面的端口「999999999999999999999999…」不对";
}

void DeviceListTest::typedAddresses()
{
    QFETCH(QString, typed);
    QFETCH(QString, address);
    QFETCH(QString, why);
    const std::variant<QString, TvAddress::Refused> result = TvAddress::normalised(typed);
    const auto *refused = std::get_if<TvAddress::Refused>(&result);
    const auto *cleaned = std::get_if<QString>(&result);
    const QString said = refused ? refused->why : QString();
    QCOMPARE(cleaned ? *cleaned : QString(), address);
    QVERIFY2(why.isEmpty() ? said.isEmpty() : said.startsWith(why), qPrintable(said));
}

// What the mDNS daemon heard, as TVs: one per IPv4 address, the TVs' own
// announcements before plain adb devices, the TV's own name before adb's,
// adb's port, nothing but the TVs' service types, names cleaned and kept whole.
void DeviceListTest::tvsHeardOnTheNetwork()
{
    using A = FoundTvs::Announcement;
    const QList<A> heard{
        {"_adb._tcp", "adb-ZX1G22-abc", "192.168.1.20", 5555, {}},
        {"_googlecast._tcp", "Chromecast-1a2b", "192.168.1.20", 8009, {"id=1a2b", "fn=客厅电视"}},
        {"_androidtvremote2._tcp", "Living Room TV", "192.168.1.20", 6466, {}},
        {"_adb._tcp.", "adb-other", "192.168.1.31", 37001, {}},
        {"_androidtvremote2._tcp", "Bedroom\u202e\nTV", "192.168.1.42", 6466, {}},
        {"_googlecast._tcp", "Chromecast-9f", "192.168.1.55", 8009, {"id=9f"}},
        {"_googlecast._tcp", QString(60, QChar(0x7535)), "192.168.1.66", 8009, {}},
        {"_adb._tcp", "adb-v6", "fe80::1", 5555, {}},
        {"_adb._tcp", "adb-bad", "192.168.1.300", 5555, {}},
        {"_ipp._tcp", "printer", "192.168.1.77", 631, {}},
    };
    const QList<FoundTvs::Tv> tvs = FoundTvs::among(heard);
    QCOMPARE(tvs.size(), 5);
    QCOMPARE(tvs.at(0), (FoundTvs::Tv{"客厅电视", "192.168.1.20", 5555, false}));
    QCOMPARE(tvs.at(1).name, QString("Bedroom TV"));
    QCOMPARE(tvs.at(2).name, QString("Chromecast-9f"));
    QCOMPARE(tvs.at(3).name, QString(60, QChar(0x7535))); // the window cuts it to the room it has
    QCOMPARE(tvs.at(4), (FoundTvs::Tv{"adb-other", "192.168.1.31", 37001, false}));
    QCOMPARE(tvs.at(4).adbAddress(), QString("192.168.1.31:37001"));
}

// Only addresses a TV can have on a home network are offered; the tests'
// loopback TVs only with the knob on, and nothing else with it.
void DeviceListTest::addressesATvCanHave_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("withLoopbackKnob");
    QTest::newRow("home") << "192.168.1.20" << true << true;
    QTest::newRow("ten") << "10.0.0.7" << true << true;
    QTest::newRow("loopback") << "127.0.0.1" << false << true;
    QTest::newRow("loopback elsewhere") << "127.3.2.1" << false << true;
    QTest::newRow("unspecified") << "0.0.0.0" << false << false;
    QTest::newRow("this network") << "0.1.2.3" << false << false;
    QTest::newRow("mDNS multicast") << "224.0.0.251" << false << false;
    QTest::newRow("multicast") << "239.255.255.250" << false << false;
    QTest::newRow("broadcast") << "255.255.255.255" << false << false;
    QTest::newRow("reserved") << "240.0.0.1" << false << false;
    QTest::newRow("link-local") << "169.254.12.34" << false << false;
    QTest::newRow("next to link-local") << "169.253.1.1" << true << true;
    QTest::newRow("IPv6") << "fe80::1" << false << false;
    QTest::newRow("name") << "tv.local" << false << false;
}

void DeviceListTest::addressesATvCanHave()
{
    QFETCH(QString, address);
    QFETCH(bool, offered);
    QFETCH(bool, withLoopbackKnob);
    const QList<FoundTvs::Announcement> heard{{"_androidtvremote2._tcp", "电视", address, 6466, {}}};
    QCOMPARE(FoundTvs::among(heard).size(), offered ? 1 : 0);
    TestSupport::ScopedKnob loopback(FoundTvs::loopbackForTests(), true);
    QCOMPARE(FoundTvs::among(heard).size(), withLoopbackKnob ? 1 : 0);
}

// 200 adb services of one computer, heard before the TV, take at most a few
// rows, after the TV's.
void DeviceListTest::aFloodHidesNoTv()
{
    QList<FoundTvs::Announcement> heard;
    for (int i = 0; i < 200; ++i)
        heard.append({"_adb._tcp", QString("emulator-%1").arg(i), "192.168.1.9", quint16(5555 + i), {}});
    for (int i = 0; i < 40; ++i)
        heard.append({"_adb._tcp", QString("adb-%1").arg(i), QString("10.0.1.%1").arg(i + 1), 5555, {}});
    heard.append({"_androidtvremote2._tcp", "客厅电视", "192.168.1.20", 6466, {}});
    const QList<FoundTvs::Tv> tvs = FoundTvs::among(heard);
    QCOMPARE(tvs.value(0), (FoundTvs::Tv{"客厅电视", "192.168.1.20", 5555, false}));
    QCOMPARE(tvs.size(), FoundTvs::kMostRows);
    QCOMPARE(std::count_if(tvs.cbegin(), tvs.cend(), [](const FoundTvs::Tv &tv) { return tv.address == "192.168.1.9"; }),
             FoundTvs::kRowsPerAddress);
    QCOMPARE(tvs.at(1).adbAddress(), QString("192.168.1.9:5555"));
    QCOMPARE(tvs.at(2).name, QString("emulator-1"));
}

// Wireless debugging: its connect service's own port (not 5555), its guid,
// the pairing service's address while the pairing screen is open; the old
// adb service of the same device is the same row, and its port wins.
void DeviceListTest::wirelessDebuggingTv()
{
    using A = FoundTvs::Announcement;
    const QList<A> tls{
        {"_adb-tls-connect._tcp", "adb-XYZ-a1b2c3", "192.168.1.50", 41000, {"v=1"}},
        {"_androidtvremote2._tcp", "书房电视", "192.168.1.50", 6466, {}},
        {"_adb-tls-pairing._tcp", "adb-XYZ-a1b2c3", "192.168.1.50", 37123, {"v=1"}},
    };
    QCOMPARE(FoundTvs::among(tls),
             (QList<FoundTvs::Tv>{{"书房电视", "192.168.1.50", 41000, false, "adb-XYZ-a1b2c3", "192.168.1.50:37123"}}));
    QCOMPARE(FoundTvs::among(tls.mid(0, 1)).value(0).name, QString("adb-XYZ-a1b2c3"));

    QList<A> both = tls.mid(0, 2);
    both.append({"_adb._tcp", "adb-XYZ", "192.168.1.50", 5555, {}});
    QCOMPARE(FoundTvs::among(both), (QList<FoundTvs::Tv>{{"书房电视", "192.168.1.50", 5555, false, "adb-XYZ-a1b2c3", ""}}));
}

QTEST_GUILESS_MAIN(DeviceListTest)
#include "tst_device_list.moc"
