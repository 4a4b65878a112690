#pragma once
#include <QDateTime>
#include <QString>
#include <QUuid>

enum class LogKind { info, ok, warn, error, cmd };

// One run-log line; immutable once made.
struct LogLine {
    QUuid id;
    QDateTime time;
    LogKind kind = LogKind::info;
    QString text;

    QString stamp() const { return time.toLocalTime().toString(QStringLiteral("HH:mm:ss")); }
    bool operator==(const LogLine &) const = default;
};
