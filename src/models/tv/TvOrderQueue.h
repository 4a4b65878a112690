#pragma once
#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "core/Outcome.h"

// Orders to one TV run one at a time, in the order they came; orders to
// another TV do not wait for them. The parent's last word wins: an order
// equal to the last one running or waiting on that TV for the same things is
// not queued again (it ends with that order's outcome), but once a different
// order for those things came after it, it queues and runs in its turn (on,
// off, on ends on). No I/O of its own: what an order does is its body.
class TvOrderQueue : public QObject {
    Q_OBJECT
public:
    struct Order {
        QString serial; // the TV it goes to
        QString key;    // equal keys on one TV are the same order
        QString doing;  // what the busy line says while it runs
        // What on the TV it changes ("adBlock", "music"); orders that share
        // none do not stand between equal ones. None: only equal orders count.
        QStringList things = {};
    };
    using Body = std::function<QCoro::Task<Outcome>()>;

    explicit TvOrderQueue(QObject *parent = nullptr) : QObject(parent) {}
    // Orders still waiting end without running, once the queue has gone.
    ~TvOrderQueue() override;

    QCoro::Task<Outcome> run(Order order, Body body);

    // What runs on `serial` now; none when nothing does.
    std::optional<Order> running(const QString &serial) const;
    // Every order running now, on any TV.
    QList<Order> runningAll() const;
    int waiting() const;
    bool busy(const QString &serial) const { return lines_.contains(serial); }

signals:
    // An order started, ended or joined the line.
    void changed();

private:
    struct Ticket;
    using Line = std::deque<std::shared_ptr<Ticket>>;
    void finish(const QString &serial, const std::shared_ptr<Ticket> &ticket);

    QHash<QString, Line> lines_; // by serial; the front one runs
};
