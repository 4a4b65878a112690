// The music file dialog, driven as a parent would, pushing to the simulated TV.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "support/AdbHarness.h"
#include "ui/MusicChooser.h"

using namespace TestSupport;

class MusicDialogTest : public QObject {
    Q_OBJECT
private slots:
    void chooseTwoFilesAndPush();
    void cancelPushesNothing();
};

namespace {
QFileDialog *openDialog()
{
    QFileDialog *found = nullptr;
    for (int i = 0; i < 100 && !found; ++i) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
                found = d;
        if (!found)
            QTest::qWait(20);
    }
    return found;
}
}

void MusicDialogTest::chooseTwoFilesAndPush()
{
    TvWorld w;
    w.tv.install(TvSim::SimulatedTv::brevant());
    QWidget window;
    window.show();
    HelperModel model;
    model.setMusicChooser([&window] { return MusicChooser::choose(&window); });
    w.connect(model);
    QTemporaryDir local;
    writeFile(local.filePath("一闪一闪.mp3"), "one");
    writeFile(local.filePath("two.flac"), "two");

    auto running = model.chooseAndPushMusic();
    QFileDialog *dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QString("选要放到电视上的音乐（可以多选）"));
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
    QCOMPARE(dialog->nameFilters(), QStringList({"音乐 (*.mp3 *.wav *.m4a *.ogg *.flac)"}));
    QPushButton *push = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open);
    QCOMPARE(push->text(), QString("推到电视"));
    QVERIFY(dialog->isModal());

    dialog->setDirectory(local.path());
    dialog->selectFile("\"一闪一闪.mp3\" \"two.flac\"");
    QTRY_VERIFY(push->isEnabled());
    push->click();
    await(std::move(running));

    QCOMPARE(w.tv.state().files.value(HelperModel::musicDir() + "/一闪一闪.mp3"), QByteArray("one"));
    QCOMPARE(w.tv.state().files.value(HelperModel::musicDir() + "/two.flac"), QByteArray("two"));
    QCOMPARE(model.state().toast, std::optional<QString>("电视开始播放音乐"));
}

void MusicDialogTest::cancelPushesNothing()
{
    TvWorld w;
    QWidget window;
    window.show();
    HelperModel model;
    model.setMusicChooser([&window] { return MusicChooser::choose(&window); });
    w.connect(model);
    auto running = model.chooseAndPushMusic();
    QFileDialog *dialog = openDialog();
    QVERIFY(dialog);
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    await(std::move(running));
    QVERIFY(w.tv.state().commandLog.isEmpty());
    QVERIFY(!model.state().toast && !model.state().errorText);
    QVERIFY(model.state().logs.isEmpty());
}

QTEST_MAIN(MusicDialogTest)
#include "tst_music_dialog.moc"
