#pragma once
#include <QString>
#include <QCoroTask>
#include <functional>
#include <optional>

// The platform's secure credential store (Secret Service on Linux), reached
// asynchronously. Nothing here ever falls back to writing a secret in the clear.
namespace SecretStore {

inline constexpr const char *service = "Quorrel";

struct ReadResult {
    bool available = false;        // the store answered (an absent entry still counts)
    std::optional<QString> value;  // the stored secret, if any
    QString error;                 // why the store did not answer
};

struct WriteResult {
    bool ok = false;
    QString error;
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

}
