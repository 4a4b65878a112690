#include "TvOrderQueue.h"

#include <QPointer>
#include <QTimer>
#include <coroutine>
#include <vector>

namespace {

using Waiters = std::vector<std::coroutine_handle<>>;

// Waits until `done` is true; whoever sets it resumes the waiters.
struct Until {
    const bool &done;
    Waiters &waiters;
    bool await_ready() const noexcept { return done; }
    void await_suspend(std::coroutine_handle<> waiter) { waiters.push_back(waiter); }
    void await_resume() const noexcept {}
};

// Resumed from the event loop, never inside the call that ended their wait:
// the one ending it (or the queue going away) finishes first.
void resumeLater(Waiters &waiters)
{
    for (std::coroutine_handle<> waiter : std::exchange(waiters, {}))
        QTimer::singleShot(0, [waiter] { waiter.resume(); });
}

bool concernsTheSame(const TvOrderQueue::Order &a, const TvOrderQueue::Order &b)
{
    for (const QString &thing : a.things)
        if (b.things.contains(thing))
            return true;
    return false;
}

}

struct TvOrderQueue::Ticket {
    Order order;
    bool started = false;
    bool ended = false;
    Outcome outcome;
    Waiters onStart;
    Waiters onEnd;
};

TvOrderQueue::~TvOrderQueue()
{
    const Outcome dropped = Outcome::cancelledByParent(QStringLiteral("App 关了，这个操作没有做"));
    for (Line &line : lines_)
        for (const std::shared_ptr<Ticket> &ticket : line) {
            if (ticket->started)
                continue; // it ends by itself, and tells those that joined it
            ticket->ended = true;
            ticket->outcome = dropped;
            ticket->started = true;
            resumeLater(ticket->onStart);
            resumeLater(ticket->onEnd);
        }
}

QCoro::Task<Outcome> TvOrderQueue::run(Order order, Body body)
{
    Line &line = lines_[order.serial];
    // The last order in the line about any of the same things: only when it
    // is this very order does this one join it. Held: the line may change
    // while this waits.
    std::shared_ptr<Ticket> last;
    for (const std::shared_ptr<Ticket> &queued : line)
        if (queued->order.key == order.key || concernsTheSame(queued->order, order))
            last = queued;
    const std::shared_ptr<Ticket> same = last && last->order.key == order.key ? last : nullptr;
    if (same) {
        co_await Until{same->ended, same->onEnd};
        // As const: QCoro moves out of a non-const lvalue it is handed.
        const Outcome &shared = same->outcome;
        co_return shared;
    }

    const auto ticket = std::make_shared<Ticket>();
    ticket->order = order;
    ticket->started = line.empty();
    line.push_back(ticket);
    emit changed();
    co_await Until{ticket->started, ticket->onStart};
    if (ticket->ended) { // dropped: the queue went away first
        const Outcome &dropped = ticket->outcome;
        co_return dropped;
    }

    const QPointer<TvOrderQueue> self(this);
    const Outcome outcome = co_await body();
    ticket->outcome = outcome;
    ticket->ended = true;
    resumeLater(ticket->onEnd);
    if (self)
        finish(order.serial, ticket);
    co_return outcome;
}

void TvOrderQueue::finish(const QString &serial, const std::shared_ptr<Ticket> &ticket)
{
    const auto line = lines_.find(serial);
    if (line == lines_.end())
        return;
    std::erase(*line, ticket);
    if (line->empty()) {
        lines_.erase(line);
    } else {
        Ticket &next = *line->front();
        next.started = true;
        resumeLater(next.onStart);
    }
    emit changed();
}

std::optional<TvOrderQueue::Order> TvOrderQueue::running(const QString &serial) const
{
    const auto line = lines_.constFind(serial);
    if (line == lines_.cend() || line->empty() || !line->front()->started)
        return std::nullopt;
    return line->front()->order;
}

QList<TvOrderQueue::Order> TvOrderQueue::runningAll() const
{
    QList<Order> all;
    for (auto line = lines_.cbegin(); line != lines_.cend(); ++line)
        if (const std::optional<Order> order = running(line.key()))
            all.append(*order);
    return all;
}

int TvOrderQueue::waiting() const
{
    int count = 0;
    for (const Line &line : lines_)
        count += int(line.size()) - 1;
    return count;
}
