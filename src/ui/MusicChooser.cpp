#include "MusicChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QCoroSignal>

namespace MusicChooser {

QString startFolder()
{
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (!music.isEmpty() && QFileInfo(music).isDir())
        return music;
    return QDir::homePath();
}

QCoro::Task<std::optional<QList<QUrl>>> choose(QPointer<QWidget> parent)
{
    QPointer<QFileDialog> dialog = new QFileDialog(parent, QString::fromUtf8(title));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(QStringLiteral("音乐 (*.mp3 *.wav *.m4a *.ogg *.flac)"));
    // Qt's own dialog, so the accept button can say what it does.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("推到电视"));
    dialog->setDirectory(startFolder());
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();

    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    const QList<QUrl> chosen = dialog->selectedUrls();
    dialog->deleteLater();
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen;
}

}
