#include "RunLogFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QRegularExpression>

namespace {

// Lives on the log's own thread; appends lines and rotates the file.
class Writer : public QObject {
public:
    explicit Writer(QString path) : path_(std::move(path)) {}

    void append(const QString &line)
    {
        QFile file(path_);
        if (file.size() >= RunLogFile::kLimitBytes) {
            QFile::remove(path_ + QStringLiteral(".1"));
            QFile::rename(path_, path_ + QStringLiteral(".1"));
        }
        QDir().mkpath(QFileInfo(path_).absolutePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            return; // a log that cannot be written never stops the app
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(line.toUtf8() + '\n');
    }

private:
    QString path_;
};

}

QString RunLogFile::defaultFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir(state).filePath(QStringLiteral("Quorrel"));
}

RunLogFile::RunLogFile(QString folder, QObject *parent)
    : QObject(parent), folder_(std::move(folder))
{
    thread_.setObjectName(QStringLiteral("run log"));
    writer_ = new Writer(path());
    writer_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, writer_, &QObject::deleteLater);
    thread_.start();
}

RunLogFile::~RunLogFile()
{
    flush(); // every queued entry reaches the disk before the thread ends
    thread_.quit();
    thread_.wait();
}

QString RunLogFile::path() const { return QDir(folder_).filePath(QStringLiteral("quorrel.log")); }

QString RunLogFile::formatLine(const QDateTime &time, const QString &kind, const QString &text, const QStringList &secrets)
{
    QString body = text;
    for (const QString &secret : secrets)
        if (secret.size() >= 6)
            body.replace(secret, QStringLiteral("***"));
    // Keys of the usual form, whoever typed them.
    static const QRegularExpression keyLike(QStringLiteral("sk-[A-Za-z0-9_-]{8,}"));
    body.replace(keyLike, QStringLiteral("sk-***"));
    body.replace(QLatin1String("\r\n"), QLatin1String("\\n")).replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\r'), QLatin1String("\\n"));
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(' ') + kind + QLatin1Char(' ') + body;
}

void RunLogFile::record(const QString &kind, const QString &text, const QStringList &secrets)
{
    const QString line = formatLine(QDateTime::currentDateTime(), kind, text, secrets);
    auto *writer = static_cast<Writer *>(writer_);
    QMetaObject::invokeMethod(writer_, [writer, line] { writer->append(line); }, Qt::QueuedConnection);
}

void RunLogFile::flush()
{
    QMetaObject::invokeMethod(writer_, [] {}, Qt::BlockingQueuedConnection);
}
