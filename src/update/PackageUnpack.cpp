#include "PackageUnpack.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "UpdatePackage.h"

namespace PackageUnpack {

namespace {

const QString kFailed = QStringLiteral("解压失败");
const QString kTooBig = QStringLiteral("更新包解压后太大，不像是正常的新版本");
const QString kOutside = QStringLiteral("更新包里有指向包外的路径");

constexpr size_t kReadBlock = 64 * 1024;

// A file descriptor, closed with its owner.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd &operator=(Fd &&other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now, and says whether the last writes made it (a full disk may say so only here).
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

struct ArchiveFree {
    void operator()(archive *a) const { archive_read_free(a); }
};

QString diskFailure(int error) { return kFailed + QStringLiteral("：") + qt_error_string(error); }

QString entryName(archive_entry *entry)
{
    if (const char *utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    if (const char *raw = archive_entry_pathname(entry))
        return QFile::decodeName(raw);
    return {};
}

QString linkTarget(archive_entry *entry)
{
    if (const char *utf8 = archive_entry_symlink_utf8(entry))
        return QString::fromUtf8(utf8);
    if (const char *raw = archive_entry_symlink(entry))
        return QFile::decodeName(raw);
    return {};
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Whether a link in the folder `at` (below the root, no link among its parts)
// to `target`, followed for real through every link on its way, stays below
// the root: links that each stay inside on paper may still climb out one
// through another. A part that does not exist ends the looking up; the rest
// counts as plain names.
bool leadsInside(int root, QStringList at, const QString &target)
{
    QStringList todo = target.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    bool onDisk = true;
    for (int hops = 0; !todo.isEmpty();) {
        const QString part = todo.takeFirst();
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (at.isEmpty())
                return false;
            at.removeLast();
            continue;
        }
        at.append(part);
        if (!onDisk)
            continue;
        const QByteArray path = QFile::encodeName(at.join(QLatin1Char('/')));
        struct stat st;
        if (::fstatat(root, path.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            onDisk = false;
            continue;
        }
        if (!S_ISLNK(st.st_mode))
            continue;
        char next[4096];
        const ssize_t n = ::readlinkat(root, path.constData(), next, sizeof next);
        if (++hops > 40 || n <= 0 || n >= ssize_t(sizeof next) || next[0] == '/')
            return false;
        at.removeLast();
        todo = QFile::decodeName(QByteArray(next, n)).split(QLatin1Char('/'), Qt::SkipEmptyParts) + todo;
    }
    return true;
}

class Unpacker {
public:
    Unpacker(const Limits &limits, const AfterWrite &afterWrite)
        : limits_(limits), afterWrite_(afterWrite), deadline_(limits.maxTime)
    {
    }

    Outcome run(const QString &zip, const QString &into)
    {
        if (::mkdir(QFile::encodeName(into).constData(), 0700) != 0)
            return Outcome::failure(diskFailure(errno));
        root_ = Fd(::open(QFile::encodeName(into).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!root_.valid())
            return Outcome::failure(diskFailure(errno));

        const std::unique_ptr<archive, ArchiveFree> reader(archive_read_new());
        if (!reader || archive_read_support_format_zip(reader.get()) != ARCHIVE_OK
            || archive_read_open_filename(reader.get(), QFile::encodeName(zip).constData(), kReadBlock) != ARCHIVE_OK)
            return Outcome::failure(kFailed);
        for (int entries = 0;; ++entries) {
            archive_entry *entry = nullptr;
            const int status = archive_read_next_header(reader.get(), &entry);
            if (status == ARCHIVE_EOF)
                break;
            if (status < ARCHIVE_WARN) // a warning is about a name's character set
                return Outcome::failure(kFailed);
            if (entries >= limits_.maxEntries)
                return Outcome::failure(kTooBig);
            if (deadline_.hasExpired())
                return Outcome::failure(kFailed);
            if (const Outcome done = unpackEntry(reader.get(), entry); !done.ok)
                return done;
        }
        for (const auto &[folder, target] : links_)
            if (!leadsInside(root_.get(), folder, target))
                return Outcome::failure(kOutside);
        return applyFolderModes();
    }

private:
    Outcome unpackEntry(archive *reader, archive_entry *entry)
    {
        const QString name = entryName(entry);
        if (!UpdatePackage::entryNameSafe(name))
            return Outcome::failure(kOutside);
        QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        parts.removeAll(QStringLiteral("."));
        const mode_t mode = archive_entry_mode(entry) & 0777; // never set-id or sticky bits
        const auto type = archive_entry_filetype(entry);

        // No devices, pipes, sockets or hard links: only what a bundle is made of.
        if (archive_entry_hardlink(entry) != nullptr || (type != AE_IFDIR && type != AE_IFREG && type != AE_IFLNK))
            return Outcome::failure(QStringLiteral("更新包里有不是普通文件的东西：") + name);
        if (type == AE_IFDIR) {
            Result<Fd> folder = openFolder(parts);
            if (!folder.ok())
                return folder.outcome;
            if (!parts.isEmpty())
                folderModes_.emplace_back(parts, mode);
            return Outcome::success();
        }
        if (parts.isEmpty())
            return Outcome::failure(kFailed);

        const QByteArray leaf = QFile::encodeName(parts.takeLast());
        Result<Fd> folder = openFolder(parts);
        if (!folder.ok())
            return folder.outcome;
        if (type == AE_IFLNK) {
            const QString target = linkTarget(entry);
            if (!UpdatePackage::linkStaysInside(name, target))
                return Outcome::failure(kOutside);
            if (::symlinkat(QFile::encodeName(target).constData(), folder.value->get(), leaf.constData()) != 0)
                return Outcome::failure(errno == EEXIST ? kFailed : diskFailure(errno));
            links_.emplace_back(parts, target); // looked at again once every entry is in place
            return Outcome::success();
        }
        return writeFile(reader, entry, folder.value->get(), leaf, mode);
    }

    // The contents of one file, counted block by block before each is written.
    Outcome writeFile(archive *reader, archive_entry *entry, int folder, const QByteArray &leaf, mode_t mode)
    {
        Fd file(::openat(folder, leaf.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file.valid())
            return Outcome::failure(errno == EEXIST ? kFailed : diskFailure(errno)); // a name twice
        const std::optional<qint64> claimed =
            archive_entry_size_is_set(entry) ? std::optional(qint64(archive_entry_size(entry))) : std::nullopt;
        qint64 inFile = 0;
        for (;;) {
            const void *block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            const int status = archive_read_data_block(reader, &block, &size, &offset);
            if (status == ARCHIVE_EOF)
                break;
            if (status != ARCHIVE_OK || offset != inFile || deadline_.hasExpired())
                return Outcome::failure(kFailed);
            // More than the entry said it holds, or more than the package may
            // unpack to: the block is refused before any of it is written.
            if ((claimed && inFile + qint64(size) > *claimed) || written_ + qint64(size) > limits_.maxBytes)
                return Outcome::failure(kTooBig);
            if (!writeAll(file.get(), static_cast<const char *>(block), size))
                return Outcome::failure(diskFailure(errno));
            inFile += qint64(size);
            written_ += qint64(size);
            if (afterWrite_)
                afterWrite_();
        }
        if (::fchmod(file.get(), mode) != 0 || !file.close())
            return Outcome::failure(diskFailure(errno));
        return Outcome::success();
    }

    // The folder root/parts…, made where missing; never entered through a link.
    Result<Fd> openFolder(const QStringList &parts)
    {
        Fd current(::dup(root_.get()));
        for (const QString &part : parts) {
            const QByteArray name = QFile::encodeName(part);
            if (::mkdirat(current.get(), name.constData(), 0755) != 0 && errno != EEXIST)
                return Result<Fd>::failed(diskFailure(errno));
            Fd next(::openat(current.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next.valid()) // a file or a link already has this name
                return Result<Fd>::failed(errno == ELOOP || errno == ENOTDIR ? kFailed : diskFailure(errno));
            current = std::move(next);
        }
        if (!current.valid())
            return Result<Fd>::failed(diskFailure(errno));
        return Result<Fd>{Outcome::success(), std::move(current)};
    }

    // Folder modes last, deepest first, so that a folder without write
    // permission was still open for what it holds.
    Outcome applyFolderModes()
    {
        std::stable_sort(folderModes_.begin(), folderModes_.end(),
                         [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
        for (const auto &[parts, mode] : folderModes_) {
            Result<Fd> folder = openFolder(parts);
            if (!folder.ok())
                return folder.outcome;
            if (::fchmod(folder.value->get(), mode) != 0)
                return Outcome::failure(diskFailure(errno));
        }
        return Outcome::success();
    }

    const Limits limits_;
    const AfterWrite &afterWrite_;
    const QDeadlineTimer deadline_;
    Fd root_;
    qint64 written_ = 0;
    std::vector<std::pair<QStringList, mode_t>> folderModes_;
    std::vector<std::pair<QStringList, QString>> links_; // folder, target
};

}

Outcome unpack(const QString &zip, const QString &into, const Limits &limits, const AfterWrite &afterWrite)
{
    return Unpacker(limits, afterWrite).run(zip, into);
}

}
