#include "SecretStore.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <qt6keychain/keychain.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace SecretStore {

namespace {

// Jobs are owned here and deleted through the event loop: a job must not be
// deleted inside its own finished() emission.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

template <typename Job>
std::unique_ptr<Job, DeleteLater> makeJob(const QString &key)
{
    std::unique_ptr<Job, DeleteLater> job(new Job(QString::fromLatin1(service)));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

bool mentionsAny(const QString &message, std::initializer_list<const char *> texts)
{
    for (const char *text : texts)
        if (message.contains(QString::fromUtf8(text), Qt::CaseInsensitive))
            return true;
    return false;
}

}

Trouble troubleOf(int keychainError, const QString &message)
{
    switch (keychainError) {
    case QKeychain::NoError:
    case QKeychain::EntryNotFound:
        return Trouble::none;
    case QKeychain::NoBackendAvailable:
        return Trouble::noService;
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied: // libsecret's "is locked": the unlock prompt was dismissed
        return Trouble::cancelled;
    default:
        break;
    }
    // No bus at the session address, a bus without anyone owning
    // org.freedesktop.secrets, no session bus at all (the bus daemon's own
    // texts are never translated, GLib's may be).
    if (mentionsAny(message, {"Could not connect", "无法连接", "not provided by any .service files", "ServiceUnknown",
                              "autolaunch", "自动启动", "session bus address", "会话总线地址", "D-Bus is not running",
                              "No keychain service available", "No keyring daemon"}))
        return Trouble::noService;
    // A keyring that stayed locked, or a default keyring never made because
    // the prompt for its new password was dismissed (or could not be shown).
    if (mentionsAny(message, {"locked", "锁定", "上锁", "Object does not exist at path", "对象在路径"}))
        return Trouble::cancelled;
    return Trouble::failed;
}

namespace {

QCoro::Task<ReadResult> platformRead(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(key);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    ReadResult result;
    if (job->error() == QKeychain::NoError) {
        result.available = true;
        result.value = job->textData();
    } else if (job->error() == QKeychain::EntryNotFound) {
        result.available = true;
    } else {
        result.error = job->errorString();
        result.trouble = troubleOf(job->error(), result.error);
    }
    co_return result;
}

WriteResult answered(const QKeychain::Job &job, bool ok)
{
    if (ok)
        return WriteResult{true, QString(), Trouble::none};
    return WriteResult{false, job.errorString(), troubleOf(job.error(), job.errorString())};
}

QCoro::Task<WriteResult> platformWrite(QString key, QString secret)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(secret);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    co_return answered(*job, job->error() == QKeychain::NoError);
}

QCoro::Task<WriteResult> platformRemove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(key);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    co_return answered(*job, job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound);
}

}

Backend platformBackend()
{
    return Backend{platformRead, platformWrite, platformRemove};
}

Backend &backend()
{
    static Backend current = platformBackend();
    return current;
}

QCoro::Task<ReadResult> read(QString key)
{
    return backend().read(std::move(key));
}

QCoro::Task<WriteResult> write(QString key, QString secret)
{
    return backend().write(std::move(key), std::move(secret));
}

QCoro::Task<WriteResult> remove(QString key)
{
    return backend().remove(std::move(key));
}

// ---- The secret file ---------------------------------------------------

namespace {

constexpr qint64 largestFile = 64 * 1024; // a key is a few dozen bytes

QThreadPool &fileWork()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1); // one at a time keeps a write and a later removal in order
        return p;
    }();
    return *pool;
}

QString folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Quorrel");
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The folder exists (made 0700 when missing), is a folder and is this user's own.
QString checkedFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    QDir().mkpath(QFileInfo(path).path()); // ~/.config itself, with the usual mode
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("建不了文件夹 ") + path + QStringLiteral("：") + systemError(errno);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return QStringLiteral("看不了文件夹 ") + path + QStringLiteral("：") + systemError(errno);
    if (!S_ISDIR(info.st_mode))
        return path + QStringLiteral(" 不是文件夹");
    if (info.st_uid != ::geteuid())
        return QStringLiteral("文件夹 ") + path + QStringLiteral(" 不属于你这个用户");
    return QString();
}

}

std::optional<QString> fileRefusal(const FileFacts &file)
{
    if (!file.regular)
        return QStringLiteral("不是普通文件");
    if (file.owner != file.me)
        return QStringLiteral("不属于你这个用户");
    if ((file.mode & 077) != 0)
        return QStringLiteral("别的用户也能读（权限 ") + QString::number(file.mode & 0777, 8) + QStringLiteral("，应为 600）");
    if (file.size > largestFile)
        return QStringLiteral("大得不像密钥");
    return std::nullopt;
}

namespace {

FileRead readNow(const QString &path)
{
    FileRead result;
    const auto refused = [&](const QString &why) {
        result.state = FileRead::State::refused;
        result.why = QStringLiteral("密钥文件 ") + path + QStringLiteral(" ") + why + QStringLiteral("，没有用它");
        return result;
    };
    // Never through a link, never waiting on a FIFO.
    Fd file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return result;
        if (error == ELOOP)
            return refused(QStringLiteral("是个符号链接"));
        result.state = FileRead::State::failed;
        result.why = QStringLiteral("读不了密钥文件 ") + path + QStringLiteral("：") + systemError(error);
        return result;
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) {
        result.state = FileRead::State::failed;
        result.why = QStringLiteral("读不了密钥文件 ") + path + QStringLiteral("：") + systemError(errno);
        return result;
    }
    if (const std::optional<QString> why = fileRefusal(FileFacts{S_ISREG(info.st_mode), unsigned(info.st_uid), unsigned(::geteuid()),
                                                                 unsigned(info.st_mode & 07777), qint64(info.st_size)}))
        return refused(*why);
    QByteArray content;
    char block[4096];
    for (;;) {
        const ssize_t got = ::read(file.fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            result.state = FileRead::State::failed;
            result.why = QStringLiteral("读不了密钥文件 ") + path + QStringLiteral("：") + systemError(errno);
            return result;
        }
        if (got == 0)
            break;
        content.append(block, got);
        if (content.size() > largestFile)
            return refused(QStringLiteral("大得不像密钥"));
    }
    result.state = FileRead::State::read;
    result.value = QString::fromUtf8(content);
    return result;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}

WriteResult writeNow(const QString &path, const QString &secret)
{
    const auto failed = [](const QString &why) { return WriteResult{false, why, Trouble::failed}; };
    const QString where = QFileInfo(path).path();
    if (const QString wrong = checkedFolder(where); !wrong.isEmpty())
        return failed(wrong);
    // mkstemp makes the file with mode 0600 (less under a strict umask), so no
    // one else can open it at any moment. (For a new file, QSaveFile's
    // temporary file takes the umask's mode, often 0644, until it is changed,
    // and a reader who opened it meanwhile would go on reading.)
    QByteArray temporary = QFile::encodeName(where + QStringLiteral("/.") + QFileInfo(path).fileName()) + ".XXXXXX";
    Fd file{::mkostemp(temporary.data(), O_CLOEXEC)};
    if (file.fd < 0)
        return failed(QStringLiteral("在 ") + where + QStringLiteral(" 里建不了文件：") + systemError(errno));
    const auto abandon = [&](const QString &what) {
        const int error = errno;
        ::unlink(temporary.constData());
        return failed(what + QStringLiteral(" ") + path + QStringLiteral("：") + systemError(error));
    };
    if (::fchmod(file.fd, 0600) != 0)
        return abandon(QStringLiteral("设不了权限"));
    errno = EIO; // what a write that wrote nothing reports
    if (!writeAll(file.fd, secret.toUtf8()) || ::fsync(file.fd) != 0)
        return abandon(QStringLiteral("写不进"));
    ::close(std::exchange(file.fd, -1));
    // rename() replaces whatever is at the path, a link included, and never follows it.
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0)
        return abandon(QStringLiteral("换不了"));
    Fd directory{::open(QFile::encodeName(where).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (directory.fd >= 0)
        ::fsync(directory.fd); // the new name on disk too
    return WriteResult{true, QString(), Trouble::none};
}

FileRemoval removeNow(const QString &path)
{
    if (::unlink(QFile::encodeName(path).constData()) == 0)
        return FileRemoval{true, true, QString()};
    if (errno == ENOENT)
        return FileRemoval{true, false, QString()};
    return FileRemoval{false, false, QStringLiteral("删不掉密钥文件 ") + path + QStringLiteral("：") + systemError(errno)};
}

}

QString filePath(const QString &key)
{
    Q_ASSERT(!key.contains(QLatin1Char('/')) && !key.startsWith(QLatin1Char('.')));
    return folder() + QLatin1Char('/') + key + QStringLiteral(".secret");
}

QCoro::Task<FileRead> readFile(QString key)
{
    co_return co_await QtConcurrent::run(&fileWork(), readNow, filePath(key));
}

QCoro::Task<WriteResult> writeFile(QString key, QString secret)
{
    co_return co_await QtConcurrent::run(&fileWork(), writeNow, filePath(key), std::move(secret));
}

QCoro::Task<FileRemoval> removeFile(QString key)
{
    co_return co_await QtConcurrent::run(&fileWork(), removeNow, filePath(key));
}

}
