#pragma once
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "core/Outcome.h"
#include "tvlink/FoundTvs.h"
#include "tvlink/TvIdentity.h"
#include "tvlink/TvSession.h"

class StateBoard;
namespace NetworkBrowser { class ServiceWatch; }

// TVs on wireless debugging (Android 11+): pairing with the code the TV
// shows, then connecting on the port its announcement names; and finding the
// parent's TV again by its guid when wireless debugging comes back on (the TV
// turns it off at every reboot and takes a new port). What Avahi hears of
// such TVs (guid → address) also tells which listed serial is which TV.
class WirelessLink : public QObject {
    Q_OBJECT
public:
    // Connects to "IP:port" as 连接 does; `justPaired`: a failed connect is
    // tried again (adb 34 now and then starts TLS too early).
    using ConnectAt = std::function<QCoro::Task<Outcome>(QString address, bool justPaired)>;
    // Whether nothing is to be done about the parent's TV announced at
    // `address`: it is chosen and answering there, or the parent left it by hand.
    using AtHome = std::function<bool(const QString &address)>;

    WirelessLink(StateBoard &board, std::shared_ptr<TvPort> port, QObject *parent = nullptr);
    ~WirelessLink() override;
    void setConnectAt(ConnectAt connectAt) { connectAt_ = std::move(connectAt); }
    void setAtHome(AtHome atHome) { atHome_ = std::move(atHome); }

    // Starts listening for TVs' wireless debugging announcements (again, when
    // Avahi was not there before).
    QCoro::Task<> listen();
    // Pairs with the TV at `address` (as its pairing screen shows it) with
    // `code`, then connects to it.
    QCoro::Task<Outcome> pair(QString address, QString code);

    const TvIdentity::Guids &guids() const { return guids_; }
    // The guid of the parent's TV, when it was paired or connected on wireless debugging.
    std::optional<QString> parentsGuid() const;
    // Whether `address` (with or without its port) is the parent's TV on wireless debugging.
    bool isParentsWirelessTv(const QString &address) const;
    // Where the parent's TV announces its wireless debugging now ("IP:port"), if it does.
    std::optional<QString> announcedAddress() const;
    // Where the TV of that guid announces its wireless debugging now.
    std::optional<QString> announcedAt(const QString &guid) const;
    // The parent's TV is now the one at `address`: its guid is kept when Avahi
    // knows it (or it is the one paired), else none: another TV's announcement
    // never takes the choice back.
    void nowTheParentsTv(const QString &address);
    // Whether Avahi or a pairing told that `address`'s host is a TV on wireless debugging.
    bool isWirelessAddress(const QString &address) const;

    // How long the connect port's announcement is waited for after pairing (3 s; tests shorten it).
    static int &announcementWaitMs();

private:
    void heardConnect(const FoundTvs::Announcement &a);
    void heardPairing(const FoundTvs::Announcement &a);
    QCoro::Task<> comeBack(QString address);
    QCoro::Task<std::optional<QString>> connectPortOf(QString guid);

    StateBoard &board_;
    std::shared_ptr<TvPort> port_;
    ConnectAt connectAt_;
    AtHome atHome_;
    QPointer<NetworkBrowser::ServiceWatch> connects_, pairings_;
    TvIdentity::Guids guids_;
    bool comingBack_ = false;
};
