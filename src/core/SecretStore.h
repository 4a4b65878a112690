#pragma once
#include <QString>
#include <QCoroTask>
#include <functional>
#include <optional>

// The platform's secure credential store (Secret Service on Linux), reached
// asynchronously, and a file only this user can read, for a secret the parent
// chose to keep there while that store does not answer. Nothing here decides
// to use the file: the caller does, on the parent's word.
namespace SecretStore {

inline constexpr const char *service = "Quorrel";

// Why the store did not answer or did not take the secret.
enum class Trouble {
    none,
    noService, // nothing answers for the Secret Service on the session bus
    cancelled, // the keyring's own unlock (or new-password) prompt was cancelled
    failed,    // it answered, and failed for another reason
};

struct ReadResult {
    bool available = false;        // the store answered (an absent entry still counts)
    std::optional<QString> value;  // the stored secret, if any
    QString error;                 // why the store did not answer
    Trouble trouble = Trouble::none;
};

struct WriteResult {
    bool ok = false;
    QString error;
    Trouble trouble = Trouble::none;
};

// The calls that reach the store. The platform's store unless replaced (tests
// put an in-memory stand-in here).
struct Backend {
    std::function<QCoro::Task<ReadResult>(QString)> read;
    std::function<QCoro::Task<WriteResult>(QString, QString)> write;
    std::function<QCoro::Task<WriteResult>(QString)> remove;
};
Backend &backend();
Backend platformBackend();

QCoro::Task<ReadResult> read(QString key);
QCoro::Task<WriteResult> write(QString key, QString secret);
QCoro::Task<WriteResult> remove(QString key);

// What a QtKeychain error (its code and text) says about the store. Most
// failures of libsecret reach QtKeychain as OtherError, so the text decides
// (in English, or as GLib translates it into Chinese).
Trouble troubleOf(int keychainError, const QString &message);

// ---- The secret file ---------------------------------------------------
// One file per key in the app's config folder (beside Quorrel.conf), mode
// 0600, the folder made 0700 when it is missing. It is replaced atomically:
// the new file exists with mode 0600 before a byte is written. A file that is
// a symbolic link, is not this user's own, or that anyone else may read is
// never read. The file work runs in order on a thread of its own (writing
// waits for the disk).

struct FileRead {
    enum class State { absent, read, refused, failed };
    State state = State::absent;
    QString value; // the secret, when read
    QString why;   // why it was refused or could not be read (never the secret)
};

struct FileRemoval {
    bool ok = false;      // no file is left
    bool removed = false; // there was one, and it is gone
    QString why;
};

QString filePath(const QString &key);
QCoro::Task<FileRead> readFile(QString key);

// What the key file is, as the system says of the file opened: whether it is
// a plain file, whose it is, its permission bits and size.
struct FileFacts {
    bool regular = true;
    unsigned owner = 0; // the file's user id
    unsigned me = 0;    // this process's effective user id
    unsigned mode = 0600;
    qint64 size = 0;
};
// Why a key file is not to be read (its words behind "密钥文件 <path> "); none
// when it is this user's alone. Pure: the decision readFile takes.
std::optional<QString> fileRefusal(const FileFacts &file);
QCoro::Task<WriteResult> writeFile(QString key, QString secret);
QCoro::Task<FileRemoval> removeFile(QString key);

}
