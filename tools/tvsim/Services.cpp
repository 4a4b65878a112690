#include "Services.h"

#include <QTimer>

#include "ApkFile.h"
#include "TvShell.h"

namespace TvSim {

namespace {

using AdbWire::putU32;
using AdbWire::putU64;

// Runs `work` once the TV has taken its time over `line`: its latency, plus
// the stall a test asked for when `line` matches. Each stream waits on its own
// timer, so commands on parallel streams wait at the same time.
void answerAfterDelay(Service *service, TvState &tv, const QString &line, std::function<void()> work)
{
    if (tv.faults.frozen)
        return; // asleep: the command is taken and never answered
    if (!tv.faults.dropAfter.isEmpty() && line.contains(tv.faults.dropAfter) && tv.dropConnection) {
        // Answered, then nothing more: the connection goes once the answer is on its way.
        work = [work = std::move(work), &tv] {
            work();
            tv.faults.frozen = true;
            QTimer::singleShot(300, [&tv] {
                tv.faults.frozen = false;
                tv.dropConnection();
            });
        };
    }
    int delay = tv.latency.forLine(line);
    if (tv.faults.stallSeconds > 0 && !tv.faults.stallPattern.isEmpty() && line.contains(tv.faults.stallPattern))
        delay += int(tv.faults.stallSeconds * 1000);
    if (delay > 0)
        QTimer::singleShot(delay, Qt::PreciseTimer, service, std::move(work));
    else
        work();
}

// shell,v2,...:<command line> (framed stdout/stderr/exit) or shell:<command line> (raw).
class ShellService : public Service {
public:
    ShellService(TvState &tv, QString line, bool v2)
        : tv_(tv), line_(std::move(line)), v2_(v2) {}

    void start() override
    {
        if (line_.isEmpty()) { // interactive shells are not offered
            finish();
            return;
        }
        tv_.commandLog.append(line_);
        answerAfterDelay(this, tv_, line_, [this] { answer(runShell(tv_, line_)); });
    }

private:
    void frame(char id, const QByteArray &payload)
    {
        QByteArray out(1, id);
        putU32(out, quint32(payload.size()));
        out.append(payload);
        write(out);
    }
    void answer(const ShellOutput &result)
    {
        if (v2_) {
            if (!result.out.isEmpty())
                frame(1, result.out);
            if (!result.err.isEmpty())
                frame(2, result.err);
            frame(3, QByteArray(1, char(result.exitCode & 0xff)));
        } else {
            write(result.out + result.err);
        }
        finish();
    }

    TvState &tv_;
    QString line_;
    bool v2_;
};

// A streamed install: exactly `size` APK bytes from the host, then one line.
class InstallService : public Service {
public:
    InstallService(TvState &tv, QStringList flags, qint64 size)
        : tv_(tv), flags_(std::move(flags)), size_(size) {}

    void start() override { maybeDone(); }
    void onHostData(const QByteArray &data) override
    {
        apk_.append(data);
        maybeDone();
    }

private:
    void maybeDone()
    {
        if (done_ || apk_.size() < size_)
            return;
        done_ = true;
        answerAfterDelay(this, tv_, QStringLiteral("install"), [this] {
            write(PackageManager::install(tv_, apk_.left(size_), flags_).toUtf8() + '\n');
            finish();
        });
    }

    TvState &tv_;
    QStringList flags_;
    qint64 size_;
    QByteArray apk_;
    bool done_ = false;
};

// exec:/abb_exec: with anything but an install: the command's raw output.
class ExecService : public Service {
public:
    ExecService(TvState &tv, QString line) : tv_(tv), line_(std::move(line)) {}
    void start() override
    {
        tv_.commandLog.append(line_);
        answerAfterDelay(this, tv_, line_, [this] {
            // Without the shell protocol adbd gives the child one socket for
            // both streams: its errors arrive in the output.
            const ShellOutput result = runShell(tv_, line_);
            write(result.out + result.err);
            finish();
        });
    }

private:
    TvState &tv_;
    QString line_;
};

constexpr quint32 kFileMode = 0100644;
constexpr quint32 kDirMode = 040755;
constexpr qsizetype kSyncDataMax = 64 * 1024;

// sync: file transfer requests, a byte stream that may span packets.
class SyncService : public Service {
public:
    explicit SyncService(TvState &tv) : tv_(tv) {}

    void onHostData(const QByteArray &data) override
    {
        buffer_.append(data);
        while (step()) {
        }
    }

private:
    static quint32 u32(const QByteArray &b, qsizetype at) { return AdbWire::getU32(b.constData() + at); }
    static QByteArray id(const char (&s)[5]) { return QByteArray(s, 4); }

    // Handles one whole request at the front of the buffer, if there is one.
    bool step()
    {
        if (buffer_.size() < 8)
            return false;
        const QByteArray request = buffer_.left(4);
        const quint32 length = u32(buffer_, 4);
        if (request == "DONE") { // ends a SEND; its length field is the file's time
            buffer_.remove(0, 8);
            completeSend();
            return true;
        }
        if (request == "QUIT") {
            buffer_.remove(0, 8);
            finish();
            return false;
        }
        if (buffer_.size() < 8 + qsizetype(length))
            return false;
        const QByteArray payload = buffer_.mid(8, length);
        buffer_.remove(0, 8 + length);

        if (request == "DATA")
            receiving_.append(payload);
        else if (request == "SEND")
            beginSend(QString::fromUtf8(payload));
        else if (request == "STAT")
            stat1(QString::fromUtf8(payload));
        else if (request == "STA2" || request == "LST2")
            stat2(request, QString::fromUtf8(payload));
        else if (request == "LIST")
            list(QString::fromUtf8(payload), false);
        else if (request == "LIS2")
            list(QString::fromUtf8(payload), true);
        else if (request == "RECV")
            recv(QString::fromUtf8(payload));
        else {
            fail(QStringLiteral("unknown sync request"));
            finish();
            return false;
        }
        return true;
    }

    void fail(const QString &message)
    {
        QByteArray out = id("FAIL");
        const QByteArray text = message.toUtf8();
        putU32(out, quint32(text.size()));
        write(out + text);
    }

    bool isDir(const QString &path) const { return tv_.directories.contains(path) || path == QLatin1String("/"); }

    void beginSend(const QString &pathAndMode)
    {
        const qsizetype comma = pathAndMode.lastIndexOf(QLatin1Char(','));
        sendPath_ = comma < 0 ? pathAndMode : pathAndMode.left(comma);
        receiving_.clear();
        tv_.commandLog.append(QStringLiteral("push ") + sendPath_);
    }

    void completeSend()
    {
        if (!tv_.faults.failPushPath.isEmpty() && sendPath_ == tv_.faults.failPushPath) {
            fail(QStringLiteral("couldn't create file: Permission denied"));
        } else if (isDir(sendPath_)) {
            fail(QStringLiteral("couldn't create file: Is a directory"));
        } else {
            for (QString dir = sendPath_.section(QLatin1Char('/'), 0, -2); dir.size() > 1;
                 dir = dir.section(QLatin1Char('/'), 0, -2))
                tv_.directories.insert(dir);
            tv_.files.insert(sendPath_, receiving_);
            QByteArray ok = id("OKAY");
            putU32(ok, 0);
            write(ok);
        }
        receiving_.clear();
    }

    void stat1(const QString &path)
    {
        QByteArray out = id("STAT");
        const bool file = tv_.files.contains(path);
        putU32(out, file ? kFileMode : isDir(path) ? kDirMode : 0);
        putU32(out, file ? quint32(tv_.files.value(path).size()) : 0);
        putU32(out, file || isDir(path) ? 1700000000u : 0);
        write(out);
    }

    void stat2(const QByteArray &request, const QString &path)
    {
        const bool file = tv_.files.contains(path);
        const bool dir = isDir(path);
        QByteArray out = request;
        putU32(out, file || dir ? 0 : 2); // ENOENT
        putU64(out, file || dir ? 1 : 0); // dev
        putU64(out, file || dir ? quint64(qHash(path)) : 0); // ino
        putU32(out, file ? kFileMode : dir ? kDirMode : 0);
        putU32(out, file || dir ? 1 : 0); // nlink
        putU32(out, 0);                   // uid
        putU32(out, 0);                   // gid
        putU64(out, file ? quint64(tv_.files.value(path).size()) : 0);
        for (int i = 0; i < 3; ++i)
            putU64(out, file || dir ? 1700000000u : 0);
        write(out);
    }

    void list(const QString &path, bool v2)
    {
        const QString prefix = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
        QStringList names;
        for (auto it = tv_.files.cbegin(); it != tv_.files.cend(); ++it)
            if (it.key().startsWith(prefix) && !it.key().mid(prefix.size()).contains(QLatin1Char('/')))
                names.append(it.key().mid(prefix.size()));
        for (const QString &name : names) {
            const QByteArray n = name.toUtf8();
            const quint32 size = quint32(tv_.files.value(prefix + name).size());
            QByteArray out = v2 ? id("DNT2") : id("DENT");
            if (v2) {
                putU32(out, 0);
                putU64(out, 1);
                putU64(out, quint64(qHash(prefix + name)));
                putU32(out, kFileMode);
                putU32(out, 1);
                putU32(out, 0);
                putU32(out, 0);
                putU64(out, size);
                for (int i = 0; i < 3; ++i)
                    putU64(out, 1700000000u);
            } else {
                putU32(out, kFileMode);
                putU32(out, size);
                putU32(out, 1700000000u);
            }
            putU32(out, quint32(n.size()));
            write(out + n);
        }
        QByteArray done = id("DONE");
        done.append(QByteArray(v2 ? 72 : 16, '\0'));
        write(done);
    }

    void recv(const QString &path)
    {
        if (!tv_.files.contains(path)) {
            fail(QStringLiteral("No such file or directory"));
            return;
        }
        const QByteArray content = tv_.files.value(path);
        for (qsizetype at = 0; at < content.size(); at += kSyncDataMax) {
            QByteArray out = id("DATA");
            const QByteArray chunk = content.mid(at, kSyncDataMax);
            putU32(out, quint32(chunk.size()));
            write(out + chunk);
        }
        QByteArray done = id("DONE");
        putU32(done, 0);
        write(done);
    }

    TvState &tv_;
    QByteArray buffer_;
    QString sendPath_;
    QByteArray receiving_;
};

// "cmd package 'install' '-r' '-d' -S 123" → install flags and size, if it is one.
std::unique_ptr<Service> installFromWords(TvState &tv, QStringList words)
{
    for (QString &w : words)
        if (w.size() >= 2 && w.startsWith(QLatin1Char('\'')) && w.endsWith(QLatin1Char('\'')))
            w = w.mid(1, w.size() - 2);
    if (words.size() < 2 || words.at(0) != QLatin1String("package") || words.at(1) != QLatin1String("install"))
        return nullptr;
    const qsizetype sizeAt = words.indexOf(QStringLiteral("-S"));
    if (sizeAt < 0 || sizeAt + 1 >= words.size())
        return nullptr;
    return std::make_unique<InstallService>(tv, words.mid(2), words.at(sizeAt + 1).toLongLong());
}

}

std::unique_ptr<Service> makeService(const QByteArray &rawName, TvState &tv)
{
    QByteArray name = rawName;
    while (name.endsWith('\0'))
        name.chop(1);
    tv.serviceLog.append(QString::fromUtf8(name));

    if (name.startsWith("shell")) {
        const qsizetype colon = name.indexOf(':');
        if (colon < 0)
            return nullptr;
        const QByteArray options = name.left(colon);
        const bool v2 = options.split(',').contains("v2");
        return std::make_unique<ShellService>(tv, QString::fromUtf8(name.mid(colon + 1)), v2);
    }
    if (name.startsWith("exec:")) {
        const QString line = QString::fromUtf8(name.mid(5));
        QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!words.isEmpty() && words.first() == QLatin1String("cmd"))
            if (auto install = installFromWords(tv, words.mid(1)))
                return install;
        return std::make_unique<ExecService>(tv, line);
    }
    if (name.startsWith("abb_exec:")) {
        const QStringList words = QString::fromUtf8(name.mid(9)).split(QChar(u'\0'));
        if (auto install = installFromWords(tv, words))
            return install;
        return std::make_unique<ExecService>(tv, QStringLiteral("cmd ") + words.join(QLatin1Char(' ')));
    }
    if (name == "sync:")
        return std::make_unique<SyncService>(tv);
    return nullptr;
}

}
