// The TV's free storage: how df's answer is read, and what the reading
// decides on a scripted TV (answers captured on real devices are in
// fixtures/tv/df, replayed by tst_real_answers).
#include <QTest>

#include "features/FreeStorage.h"
#include "support/ScriptedTv.h"
#include "support/TestSupport.h"
#include "tvlink/TvReadings.h"

Q_DECLARE_METATYPE(CmdResult)

using namespace TestSupport;

class FreeStorageTest : public QObject {
    Q_OBJECT
private slots:
    void dfAnswers_data();
    void dfAnswers();
    void readDecides_data();
    void readDecides();
};

void FreeStorageTest::dfAnswers_data()
{
    QTest::addColumn<QString>("df");
    QTest::addColumn<qint64>("free"); // -1: cannot say
    QTest::newRow("toybox, 1K blocks") << "Filesystem     1K-blocks    Used Available Use% Mounted on\n"
                                          "/dev/block/dm-5  25656980 4571336  21085644  18% /data\n"
                                       << qint64(21085644);
    QTest::newRow("toybox -h") << "Filesystem            Size Used Avail Use% Mounted on\n"
                                  "/dev/block/dm-43       24G  23G  1.0G  96% /data\n"
                               << qint64(1048576);
    QTest::newRow("toolbox, mount first") << "Filesystem               Size     Used     Free   Blksize\n"
                                             "/data                   21.9G    12.1G     9.8G   4096\n"
                                          << qint64(10276045);
    QTest::newRow("kilobytes") << "Filesystem Size Used Avail Use% Mounted on\n/dev/x 1M 340K 684K 33% /data\n" << qint64(684);
    QTest::newRow("another mount only") << "Filesystem     1K-blocks    Used Available Use% Mounted on\n"
                                           "tmpfs              922680     428    922252   1% /dev\n"
                                        << qint64(-1);
    QTest::newRow("a mount below /data") << "Filesystem 1K-blocks Used Available Use% Mounted on\n"
                                            "/dev/fuse 100 50 50 50% /data/media\n"
                                         << qint64(-1);
    QTest::newRow("no header") << "/dev/block/dm-5  25656980 4571336  21085644  18% /data\n" << qint64(-1);
    QTest::newRow("refused") << "df: /data: Permission denied\n" << qint64(-1);
    QTest::newRow("a size that is no number") << "Filesystem 1K-blocks Used Available Use% Mounted on\n"
                                                 "/dev/x 100 50 lots 50% /data\n"
                                              << qint64(-1);
    QTest::newRow("units in a 1K-block column") << "Filesystem 1K-blocks Used Available Use% Mounted on\n"
                                                   "/dev/x 100 50 9G 50% /data\n"
                                                << qint64(-1);
    QTest::newRow("empty") << "" << qint64(-1);
}

void FreeStorageTest::dfAnswers()
{
    QFETCH(QString, df);
    QFETCH(qint64, free);
    const std::optional<qint64> read = TvReadings::freeKilobytes(df, QStringLiteral("/data"));
    QCOMPARE(read.value_or(-1), free);
}

void FreeStorageTest::readDecides_data()
{
    QTest::addColumn<CmdResult>("answer");
    QTest::addColumn<bool>("read");
    QTest::newRow("a normal df") << printed("Filesystem     1K-blocks    Used Available Use% Mounted on\n"
                                            "/dev/block/dm-5  25656980 4571336  21085644  18% /data\n")
                                 << true;
    QTest::newRow("df refused") << CmdResult{QString(), "df: /data: Permission denied\n", 1} << false;
    QTest::newRow("the TV away") << CmdResult{QString(), "error: device offline\n", 1} << false;
    QTest::newRow("an answer with no /data") << printed("Filesystem 1K-blocks Used Available Use% Mounted on\n") << false;
}

// One df of the data partition; what cannot be read leaves the value unknown.
void FreeStorageTest::readDecides()
{
    QFETCH(CmdResult, answer);
    QFETCH(bool, read);
    auto tv = std::make_shared<ScriptedTv>(QList<ScriptedTv::Rule>{{"df", answer}});
    const Result<qint64> free = await(FreeStorage::read(TvSession("tv:5555", tv)));
    QCOMPARE(tv->calls, QStringList{"-s tv:5555 shell df /data"});
    QCOMPARE(free.outcome.ok, read);
    QCOMPARE(free.value.has_value(), read);
    if (read)
        QCOMPARE(*free.value, qint64(21085644));
    else
        QVERIFY(!free.outcome.message.isEmpty());
}

QTEST_GUILESS_MAIN(FreeStorageTest)
#include "tst_free_storage.moc"
