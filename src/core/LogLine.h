#pragma once
#include <QDateTime>
#include <QString>
#include <QUuid>

enum class LogKind { info, ok, warn, error, cmd };

// One run-log line; immutable once made. A detail (a command line, what adb
// or the TV printed) is kept for support and shown in the window only on
// request; the other lines say what happened in the parent's words.
struct LogLine {
    QUuid id;
    QDateTime time;
    LogKind kind = LogKind::info;
    QString text;
    bool detail = false;

    QString stamp() const { return time.toLocalTime().toString(QStringLiteral("HH:mm:ss")); }
    bool operator==(const LogLine &) const = default;
};
