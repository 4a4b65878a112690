#pragma once
#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QList>
#include <QObject>
#include <chrono>
#include <memory>
#include <optional>

#include "core/StopSwitch.h"
#include "tvlink/FoundTvs.h"

class StateBoard;

// Finding TVs for the parent to pick: one scan at a time, each TV shown as
// soon as it is heard, its debugging port knocked on once (the port the TV
// announced: wireless debugging's own, not 5555) while the scan goes on.
class TvScan : public QObject {
    Q_OBJECT
public:
    explicit TvScan(StateBoard &board, QObject *parent = nullptr);
    ~TvScan() override;

    // Scans, listening `grace` after Avahi's AllForNow; a call while a scan
    // runs starts none beside it and returns at once.
    QCoro::Task<> run(std::chrono::milliseconds grace);
    bool running() const { return running_; }
    // Ends the running scan now, with what it found so far.
    void stop();

signals:
    // A knock answered, or the scan was stopped.
    void moved();

private:
    void show(const QList<FoundTvs::Announcement> &heard);
    QCoro::Task<> knock(quint64 round, QString adbAddress, QString address, quint16 port);
    void finish(bool stopped, const std::optional<QList<FoundTvs::Announcement>> &heard);

    StateBoard &board_;
    bool running_ = false;
    quint64 round_ = 0;
    std::shared_ptr<StopSwitch> stop_;
    QList<FoundTvs::Announcement> heard_;
    QHash<QString, bool> answered_; // by adb address; absent while the knock runs
    QSet<QString> knocking_;
};
