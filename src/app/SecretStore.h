#pragma once
#include <QString>
#include <QCoroTask>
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

QCoro::Task<ReadResult> read(QString key);
QCoro::Task<WriteResult> write(QString key, QString secret);
QCoro::Task<WriteResult> remove(QString key);

}
