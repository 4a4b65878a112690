// The music file dialog and the confirmations, driven as a parent would, on the simulated TV.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QStandardPaths>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "features/TvMusic.h"
#include "support/AdbHarness.h"
#include "ui/Confirmation.h"
#include "ui/MusicChooser.h"
#include "ui/QtChinese.h"

using namespace TestSupport;

class MusicDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(QtChinese::install()); }
    void chooseTwoFilesAndPush();
    void cancelPushesNothing();
    void clearingTheMusicAsksFirst_data();
    void clearingTheMusicAsksFirst();
    void removingBrevantAsksFirst();
};

namespace {
template <typename Dialog>
Dialog *openDialog()
{
    Dialog *found = nullptr;
    for (int i = 0; i < 100 && !found; ++i) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<Dialog *>(w); d && d->isVisible())
                found = d;
        if (!found)
            QTest::qWait(20);
    }
    return found;
}

QAbstractButton *buttonLabelled(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *b : box->buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}

void askThroughTheWindow(HelperModel &model, QWidget &window)
{
    model.board().setAsker([&window](Question q) { return Confirmation::ask(&window, std::move(q)); });
}
}

void MusicDialogTest::chooseTwoFilesAndPush()
{
    TvWorld w;
    w.tv.install(TvSim::SimulatedTv::brevant());
    QWidget window;
    window.show();
    HelperModel model;
    model.tv().setMusicChooser([&window] { return MusicChooser::choose(&window); });
    w.connect(model);
    QTemporaryDir local;
    writeFile(local.filePath("一闪一闪.mp3"), "ID3 one");
    writeFile(local.filePath("two.flac"), "fLaC two");

    auto running = model.tv().chooseAndPushMusic();
    QFileDialog *dialog = openDialog<QFileDialog>();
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

    QCOMPARE(w.tv.state().files.value(TvMusic::folder() + "/一闪一闪.mp3"), QByteArray("ID3 one"));
    QCOMPARE(w.tv.state().files.value(TvMusic::folder() + "/two.flac"), QByteArray("fLaC two"));
    QCOMPARE(model.state().toast, std::optional<QString>("已推送 2 首，正在电视上播放"));
}

void MusicDialogTest::cancelPushesNothing()
{
    TvWorld w;
    QWidget window;
    window.show();
    HelperModel model;
    model.tv().setMusicChooser([&window] { return MusicChooser::choose(&window); });
    w.connect(model);
    auto running = model.tv().chooseAndPushMusic();
    QFileDialog *dialog = openDialog<QFileDialog>();
    QVERIFY(dialog);
    // Qt's own words in Chinese, and the parent's music folder (home without one).
    QCOMPARE(dialog->directory().absolutePath(), QDir(MusicChooser::startFolder()).absolutePath());
    QVERIFY(QDir(MusicChooser::startFolder()) == QDir(QStandardPaths::writableLocation(QStandardPaths::MusicLocation))
            || QDir(MusicChooser::startFolder()) == QDir::home());
    QCOMPARE(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->text(), QString("取消"));
    for (QLabel *l : dialog->findChildren<QLabel *>())
        QVERIFY2(!l->text().contains("Look in") && !l->text().contains("File name"), qPrintable(l->text()));
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    await(std::move(running));
    QVERIFY(w.tv.state().commandLog.isEmpty());
    QVERIFY(!model.state().toast && !model.state().errorText);
    QVERIFY(model.state().logs.isEmpty());
}

void MusicDialogTest::clearingTheMusicAsksFirst_data()
{
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("清空") << "清空" << true;
    QTest::newRow("取消") << "取消" << false;
    QTest::newRow("Escape") << "" << false;
}

void MusicDialogTest::clearingTheMusicAsksFirst()
{
    QFETCH(QString, pressed);
    QFETCH(bool, cleared);
    TvWorld w;
    w.tv.install(TvSim::SimulatedTv::brevant());
    w.tv.state().directories.insert(TvMusic::folder());
    w.tv.state().files.insert(TvMusic::folder() + "/song.mp3", "la");
    QWidget window;
    window.show();
    HelperModel model;
    askThroughTheWindow(model, window);
    w.connect(model);
    await(model.tv().refreshAll());

    auto running = model.tv().run(TvAction::musicClear);
    QMessageBox *box = openDialog<QMessageBox>();
    QVERIFY(box);
    QCOMPARE(box->text(), QString("清空电视上的音乐？"));
    QCOMPARE(box->informativeText(), QString("电视上的 1 首歌会被删掉，电脑上的文件不受影响。"));
    QCOMPARE(box->defaultButton()->text(), QString("取消"));
    if (pressed.isEmpty())
        QTest::keyClick(box, Qt::Key_Escape);
    else
        buttonLabelled(box, pressed)->click();
    const Outcome outcome = await(std::move(running));

    QCOMPARE(outcome.ok, cleared);
    QCOMPARE(w.tv.state().files.contains(TvMusic::folder() + "/song.mp3"), !cleared);
    QVERIFY(!model.state().errorText);
    if (!cleared)
        QVERIFY(w.tv.state().commandLog.filter("rm ").isEmpty());
}

void MusicDialogTest::removingBrevantAsksFirst()
{
    TvWorld w;
    w.tv.install(TvSim::SimulatedTv::brevant());
    QWidget window;
    window.show();
    HelperModel model;
    askThroughTheWindow(model, window);
    w.connect(model);

    auto running = model.tv().run(TvAction::uninstallStudy);
    QMessageBox *box = openDialog<QMessageBox>();
    QVERIFY(box);
    QCOMPARE(box->text(), QString("卸载 Brevant？"));
    buttonLabelled(box, "取消")->click();
    QVERIFY(await(std::move(running)).cancelled);
    QVERIFY(w.tv.state().packages.contains("com.tv.brevant"));

    // A window closed with the question open has said nothing: nothing is removed.
    auto *closing = new QWidget;
    closing->show();
    askThroughTheWindow(model, *closing);
    running = model.tv().run(TvAction::uninstallStudy);
    QVERIFY(openDialog<QMessageBox>());
    delete closing;
    QVERIFY(await(std::move(running)).cancelled);
    QVERIFY(w.tv.state().packages.contains("com.tv.brevant"));

    askThroughTheWindow(model, window);
    running = model.tv().run(TvAction::uninstallStudy);
    box = openDialog<QMessageBox>();
    QVERIFY(box);
    buttonLabelled(box, "卸载")->click();
    QVERIFY(await(std::move(running)).ok);
    QVERIFY(!w.tv.state().packages.contains("com.tv.brevant"));
}

QTEST_MAIN(MusicDialogTest)
#include "tst_music_dialog.moc"
