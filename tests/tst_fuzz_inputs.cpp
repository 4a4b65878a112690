// Replays every kept fuzz input (the seeds and the inputs that once broke a
// reader) through the same checks the fuzz targets run.
#include <QDir>
#include <QFile>
#include <QTest>

#include "FuzzChecks.h"

class FuzzInputs : public QObject {
    Q_OBJECT
private slots:
    void keptInputs_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("target");
        const auto targets = FuzzChecks::targets();
        for (int t = 0; t < int(targets.size()); ++t) {
            for (const char *folder : {"corpus", "regressions"}) {
                const QDir dir(QStringLiteral(QRL_FUZZ_DIR "/") + QLatin1String(folder) + QLatin1Char('/')
                               + QLatin1String(targets[t].name));
                for (const QFileInfo &file : dir.entryInfoList(QDir::Files)) {
                    const QString row = QLatin1String(targets[t].name) + QLatin1Char('/') + file.fileName();
                    QTest::newRow(row.toUtf8().constData()) << file.filePath() << t;
                }
            }
        }
    }

    void keptInputs()
    {
        QFETCH(QString, file);
        QFETCH(int, target);
        QFile f(file);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(file));
        const QString broken = FuzzChecks::targets()[target].check(f.readAll());
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
    }

    void everyTargetHasSeeds()
    {
        for (const FuzzChecks::Target &target : FuzzChecks::targets()) {
            const QDir dir(QStringLiteral(QRL_FUZZ_DIR "/corpus/") + QLatin1String(target.name));
            QVERIFY2(!dir.entryList(QDir::Files).isEmpty(), target.name);
        }
    }
};

QTEST_GUILESS_MAIN(FuzzInputs)
#include "tst_fuzz_inputs.moc"
