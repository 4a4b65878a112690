#pragma once
#include <QObject>
#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>

#include "DeviceWatch.h"
#include "core/Outcome.h"
#include "core/StopSwitch.h"
#include "tvlink/DeviceList.h"
#include "tvlink/FoundTvs.h"
#include "tvlink/TvSession.h"

class BoardPort;
class WirelessLink;
class TvScan;
class StateBoard;
class QTimer;

// The link to the TV: connecting by address, finding TVs on the network, the
// periodic device check that keeps the chosen TV (and makes its connection
// again when it went away), and the session each operation takes.
class TvLinkModel : public QObject {
    Q_OBJECT
public:
    TvLinkModel(StateBoard &board, QObject *parent = nullptr);
    ~TvLinkModel() override;

    // How often the chosen TV is looked for (8 s unless changed before the
    // model is made; tests shorten it).
    static int &deviceCheckIntervalMs();

    // What happens once a TV is newly chosen (the TV model reads its state)
    // and once the parent disconnected.
    void setOnNewTv(std::function<QCoro::Task<>()> onNewTv) { onNewTv_ = std::move(onNewTv); }
    void setOnDisconnected(std::function<void()> onDisconnected) { onDisconnected_ = std::move(onDisconnected); }
    // What happens when a device check finds the chosen TV still there (it
    // may have been away or silent for a moment).
    void setOnStillThere(std::function<QCoro::Task<>()> onStillThere) { onStillThere_ = std::move(onStillThere); }

    QCoro::Task<Outcome> connect();
    // Connects to "IP:port" (a TV's wireless debugging port, or the typed
    // address); `justPaired`: a TV on wireless debugging, whose drops of a
    // connect that started TLS too early are tried again.
    QCoro::Task<Outcome> connectAt(QString connectAddress, bool justPaired);
    // Pairs with a TV that shows a code (无线调试), then connects to it.
    QCoro::Task<Outcome> pair(QString address, QString code);
    // What the status says while the parent's TV on wireless debugging is away.
    inline static const QString awayWirelessWords = QStringLiteral(
        "电视的无线调试关了（电视每次重启都会关掉它）：请在电视上 设置 → 系统 → 开发者选项 → 打开「无线调试」，打开后这里会自动连上，不用再配对。");
    // Stops waiting for the TV that 连接 (or the start-up) is reaching.
    void cancelConnect();
    // The TVs the desktop's mDNS daemon hears, each with whether its
    // debugging port answers, shown as they are heard; the parent picks one
    // to connect to. One scan at a time: a second call starts none.
    QCoro::Task<> scan();
    // Ends the running scan with what it found so far.
    void stopScan();
    QCoro::Task<Outcome> connectTo(FoundTvs::Tv tv);
    // How long a scan still listens once Avahi said it has told all (750 ms
    // unless changed; tests shorten it).
    static int &scanListenMs();
    QCoro::Task<> disconnect();
    // The parent pressed 断开 and has connected no TV since: that TV is not away.
    bool leftByHand() const { return leftByHand_; }
    QCoro::Task<> refreshDevice(bool quiet);
    // The parent picks another TV that adb lists: from now on it is theirs.
    QCoro::Task<> switchTo(QString serial);
    // The start-up's look for the TV: the device list, then the TV connected
    // to last time, once and quietly.
    QCoro::Task<> firstLook();
    // Done once the start-up's first look has ended.
    bool lookedFor() const { return lookedFor_; }

    // The chosen TV as a session for one order; none without a TV.
    std::optional<TvSession> session() const;
    // Fields read from a session's TV count only while it is still the chosen one.
    bool stillChosen(const TvSession &tv) const;
    const std::shared_ptr<TvPort> &port() const { return port_; }

signals:
    void lookedForTheTv();

public:
    // What Avahi says of TVs on wireless debugging, and the parent's one.
    const WirelessLink &wireless() const { return *wireless_; }

private:
    std::function<TvIdentity::Guids()> liveGuids() const;
    QCoro::Task<> reconnectLastTv();
    void showOtherTvs(const QList<DeviceList::Device> &others, const QString &away);
    // Connects again to the parent's TV that went away from `address`; `now`:
    // where it is announced now (a TV on wireless debugging changes port).
    QCoro::Task<> reconnectWhileAway(QString address, QString now);

    StateBoard &board_;
    std::shared_ptr<BoardPort> boardPort_;
    std::shared_ptr<TvPort> port_;
    std::shared_ptr<StopSwitch> connectStop_; // the connect running now
    WirelessLink *wireless_ = nullptr;
    DeviceWatch watch_;
    QTimer *ticker_ = nullptr;
    TvScan *scan_ = nullptr;
    bool lookedFor_ = false;
    bool leftByHand_ = false;
    std::function<QCoro::Task<>()> onNewTv_;
    std::function<void()> onDisconnected_;
    std::function<QCoro::Task<>()> onStillThere_;
};
