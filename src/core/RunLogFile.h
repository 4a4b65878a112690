#pragma once
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

// A record of everything the parent was told, in a file they can send:
// $XDG_STATE_HOME/Quorrel/quorrel.log, one entry a line. Written on a thread
// of its own; kept below a size limit by moving the old file to quorrel.log.1.
class RunLogFile : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kLimitBytes = 1024 * 1024;

    // The folder from the environment: $XDG_STATE_HOME/Quorrel, else
    // ~/.local/state/Quorrel.
    static QString defaultFolder();

    explicit RunLogFile(QString folder, QObject *parent = nullptr);
    ~RunLogFile() override;

    QString folder() const { return folder_; }
    QString path() const;

    // "YYYY-MM-DD HH:mm:ss kind text", line breaks inside as \n, and every
    // secret given replaced by "***".
    static QString formatLine(const QDateTime &time, const QString &kind, const QString &text, const QStringList &secrets);

    // Queues one entry; returns at once.
    void record(const QString &kind, const QString &text, const QStringList &secrets);
    // Waits until every queued entry is on disk (tests and the end of a run).
    void flush();

private:
    QString folder_;
    QThread thread_;
    QObject *writer_ = nullptr;
};
