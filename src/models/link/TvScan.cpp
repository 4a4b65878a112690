#include "TvScan.h"

#include <QPointer>

#include "models/board/StateBoard.h"
#include "tvlink/NetworkBrowser.h"
#include "tvlink/NextSignal.h"

using S = LinkFields;
using namespace std::chrono_literals;

namespace {
constexpr std::chrono::milliseconds kKnockLimit = 1500ms;
}

TvScan::TvScan(StateBoard &board, QObject *parent) : QObject(parent), board_(board) {}

TvScan::~TvScan()
{
    if (stop_)
        stop_->stop();
}

void TvScan::stop()
{
    if (running_ && stop_) {
        stop_->stop();
        emit moved();
    }
}

QCoro::Task<> TvScan::run(std::chrono::milliseconds grace)
{
    if (running_)
        co_return; // the top bar's and the guide's buttons start one scan, not two
    running_ = true;
    const quint64 round = ++round_;
    stop_ = std::make_shared<StopSwitch>();
    heard_.clear();
    answered_.clear();
    knocking_.clear();
    board_.set(&S::scanning, true);
    board_.set(&S::foundServices, QStringList());
    board_.set(&S::foundTvs, QList<FoundTvs::Tv>());
    board_.set(&S::scanNote, QString());
    const QPointer<TvScan> self(this);
    const std::shared_ptr<StopSwitch> stop = stop_;
    // Made before the co_await: GCC 12 destroys a temporary of a co_await
    // expression twice (here a QPointer's count, freed early).
    std::function<void(const QList<FoundTvs::Announcement> &)> progress = [self, round](const QList<FoundTvs::Announcement> &now) {
        if (self && self->round_ == round)
            self->show(now);
    };
    QCoro::Task<std::optional<QList<FoundTvs::Announcement>>> browsing =
        NetworkBrowser::browse(grace, std::move(progress), stop);
    const std::optional<QList<FoundTvs::Announcement>> heard = co_await std::move(browsing);
    if (!self)
        co_return;
    if (heard && !stop->stopped()) {
        show(*heard);
        // The knocks run side by side, each at most kKnockLimit.
        while (!knocking_.isEmpty() && !stop->stopped()) {
            const NextSignal next(this, &TvScan::moved, kKnockLimit + 100ms);
            co_await next;
            if (!self)
                co_return;
        }
    }
    finish(stop->stopped(), heard);
}

void TvScan::show(const QList<FoundTvs::Announcement> &heard)
{
    heard_ = heard;
    QList<FoundTvs::Tv> tvs = FoundTvs::among(heard);
    for (FoundTvs::Tv &tv : tvs) {
        const QString at = tv.adbAddress();
        if (!answered_.contains(at) && !knocking_.contains(at)) {
            knocking_.insert(at);
            knock(round_, at, tv.address, tv.port);
        }
        tv.debugging = answered_.value(at, false);
    }
    board_.set(&S::foundTvs, tvs);
}

QCoro::Task<> TvScan::knock(quint64 round, QString adbAddress, QString address, quint16 port)
{
    const QPointer<TvScan> self(this);
    QCoro::Task<bool> knocking = NetworkBrowser::answers(address, port, kKnockLimit);
    const bool answered = co_await std::move(knocking);
    if (!self || round != round_ || !running_)
        co_return;
    knocking_.remove(adbAddress);
    answered_.insert(adbAddress, answered);
    if (answered)
        show(heard_);
    emit moved();
}

void TvScan::finish(bool stopped, const std::optional<QList<FoundTvs::Announcement>> &heard)
{
    running_ = false;
    stop_.reset();
    board_.set(&S::scanning, false);
    if (!heard) {
        // Nothing says the network has no TV: this computer cannot listen.
        const QString how = QStringLiteral("这台电脑上没有在运行局域网发现服务（Avahi），没法按名字找电视。请在电视上查它的 IP："
                                           "电视设置 → 网络 → 当前 WiFi → IP 地址，填进来再点「连接」。");
        board_.set(&S::scanNote, how);
        board_.log(LogKind::warn, how);
        return;
    }
    const QList<FoundTvs::Tv> tvs = board_.state().foundTvs;
    QStringList lines;
    for (const FoundTvs::Tv &tv : tvs)
        lines.append(tv.name + QStringLiteral("  ") + tv.adbAddress());
    board_.set(&S::foundServices, lines);
    if (stopped) {
        board_.log(LogKind::info, QStringLiteral("已停止扫描") + (tvs.isEmpty() ? QString() : QStringLiteral("，已找到 ")
                                                                  + QString::number(tvs.size()) + QStringLiteral(" 台")));
    } else if (tvs.isEmpty()) {
        const QString none = QStringLiteral("没扫描到电视。多数电视需要手动填 IP。");
        board_.set(&S::scanNote, none);
        board_.log(LogKind::warn, none);
    } else {
        board_.log(LogKind::ok, QStringLiteral("扫描到 ") + QString::number(tvs.size()) + QStringLiteral(" 台电视：")
                                    + lines.join(QStringLiteral("、")));
    }
}
