#include "TvLinkModel.h"

#include "BoardPort.h"
#include "FirstConnection.h"
#include "WirelessLink.h"
#include "TvScan.h"

#include <QPointer>
#include <QTimer>

#include "core/AppPreferences.h"
#include "core/TextUtil.h"
#include "models/board/StateBoard.h"
#include "tvlink/AdbAccess.h"
#include "tvlink/CommandRunner.h"
#include "tvlink/DeviceConnection.h"
#include "tvlink/DeviceList.h"
#include "tvlink/TvAddress.h"

using S = LinkFields;

namespace {

QString storedAddress(const char *key)
{
    return AppPreferences::value(key).value_or(QString());
}

// A remembered address goes through the cleaning a typed one does (an earlier
// version kept "１２７。０。０。１：５５５５" as typed) and is stored clean. One that is
// still no address stays as it was: the parent sees it and is told at 连接.
QString cleanStoredAddress(const char *key)
{
    const QString stored = storedAddress(key);
    if (stored.isEmpty())
        return stored;
    const std::variant<QString, TvAddress::Refused> cleaned = TvAddress::normalised(stored);
    const QString *address = std::get_if<QString>(&cleaned);
    if (!address)
        return stored;
    if (*address != stored)
        AppPreferences::setValue(key, *address);
    return *address;
}

}

TvLinkModel::TvLinkModel(StateBoard &board, QObject *parent)
    : QObject(parent), board_(board), boardPort_(std::make_shared<BoardPort>(&board)), port_(boardPort_)
{
    AdbAccess::useOwnServer();
    board_.set(&S::ip, cleanStoredAddress(AppPreferences::ipKey));
    cleanStoredAddress(AppPreferences::lastConnectedKey);
    wireless_ = new WirelessLink(board_, port_, this);
    wireless_->setConnectAt([self = QPointer<TvLinkModel>(this)](QString address, bool justPaired) -> QCoro::Task<Outcome> {
        if (!self)
            co_return Outcome::failure();
        co_return co_await self->connectAt(std::move(address), justPaired);
    });
    // The parent's TV announced where it is already connected, or where the
    // start-up's first look is connecting it anyway, or after the parent
    // pressed 断开: nothing to do.
    wireless_->setAtHome([this](const QString &address) {
        if (leftByHand_) // not looked for again until the parent connects
            return true;
        const auto &serial = board_.state().deviceSerial;
        if (!lookedFor_ && address == storedAddress(AppPreferences::lastConnectedKey))
            return true;
        return serial && !boardPort_->isSilent(*serial) && TvIdentity::sameTv(*serial, address, {})
               && board_.state().awayTv.isEmpty();
    });
    scan_ = new TvScan(board_, this);
    ticker_ = new QTimer(this);
    ticker_->setInterval(deviceCheckIntervalMs());
    QObject::connect(ticker_, &QTimer::timeout, this, [self = QPointer<TvLinkModel>(this)] {
        if (self)
            self->refreshDevice(true);
    });
    ticker_->start();
}

TvLinkModel::~TvLinkModel() = default;

int &TvLinkModel::deviceCheckIntervalMs()
{
    static int interval = 8000;
    return interval;
}

std::optional<TvSession> TvLinkModel::session() const
{
    const auto &serial = board_.state().deviceSerial;
    if (!serial)
        return std::nullopt;
    return TvSession(*serial, port_);
}

bool TvLinkModel::stillChosen(const TvSession &tv) const
{
    return board_.state().deviceSerial == tv.serial();
}

// ---- Connecting --------------------------------------------------------

namespace {
// What to check, unless the reason already says what to do: advice said once.
QString adviceFor(const QString &reason)
{
    if (TextUtil::containsAny(reason, {"确认", "WiFi", "ADB 调试", "再试", "再连"}))
        return {};
    return QStringLiteral("\n确认电视已打开 ADB 调试，且电脑和电视在同一个 WiFi。");
}
}

QCoro::Task<Outcome> TvLinkModel::connect()
{
    watch_.connectStarts();
    leftByHand_ = false;
    // As typed with a Chinese input method too; what is still no address is
    // refused here, before anything is looked up.
    const std::variant<QString, TvAddress::Refused> typed = TvAddress::normalised(board_.state().ip);
    if (const auto *refused = std::get_if<TvAddress::Refused>(&typed))
        co_return board_.present(Outcome::failure(refused->why));
    const QString address = std::get<QString>(typed);
    board_.set(&S::ip, address);
    AppPreferences::setValue(AppPreferences::ipKey, address);
    co_return co_await connectAt(DeviceList::connectAddress(address), false);
}

FirstConnection::Guids TvLinkModel::liveGuids() const
{
    return [self = QPointer<const TvLinkModel>(this)] { return self ? self->wireless_->guids() : TvIdentity::Guids(); };
}

QCoro::Task<Outcome> TvLinkModel::connectAt(QString connectAddress, bool justPaired)
{
    watch_.connectStarts();
    leftByHand_ = false;
    board_.busy(QStringLiteral("正在连接 ") + connectAddress + QStringLiteral("…"));
    board_.set(&S::connecting, true);

    auto stop = std::make_shared<StopSwitch>();
    connectStop_ = stop;
    // Each wait may outlast the model (the window closed meanwhile).
    const QPointer<TvLinkModel> self(this);
    Result<AdbAnswers::Connect> first = co_await DeviceConnection::connect(*port_, connectAddress, stop);
    if (!self)
        co_return first.outcome;
    // To a TV on wireless debugging adb 34 now and then starts TLS before its
    // answer to the TV's STLS has gone out, and the TV drops it ("failed to
    // connect", no reason; now and then twice in a row): tried again before
    // the parent hears.
    const bool tls = justPaired || wireless_->isWirelessAddress(connectAddress);
    for (int again = 0; tls && again < 2 && first.value == AdbAnswers::Connect::failed && !first.outcome.cancelled; ++again) {
        board_.log(LogKind::info, QStringLiteral("连接没成功，再连一次 ") + connectAddress);
        first = co_await DeviceConnection::reconnect(*port_, connectAddress, stop);
        if (!self)
            co_return first.outcome;
    }
    const Outcome answer = co_await FirstConnection::settle(port_, &board_, connectAddress, first, liveGuids(), stop);
    if (!self)
        co_return answer;
    board_.busy(QString());
    board_.set(&S::connecting, false);
    if (answer.cancelled) {
        board_.log(LogKind::info, QStringLiteral("已取消连接 ") + connectAddress);
        co_return board_.present(Outcome::cancelledByParent(QString()));
    }
    if (answer.why == Outcome::Why::needsPermission)
        co_return board_.present(answer);
    if (!answer.ok) {
        // A TV on wireless debugging takes only computers it paired with.
        const QString advice = wireless_->isWirelessAddress(connectAddress) && !justPaired
                                   ? QStringLiteral("\n这台电视开着「无线调试」：这台电脑还没和它配对过的话，先在电视上点「使用配对码配对设备」，"
                                                    "把它显示的地址和配对码填进「配对码」，点「配对」。")
                                   : adviceFor(answer.message);
        co_return board_.present(Outcome::failure(QStringLiteral("连接失败：") + answer.message + advice));
    }
    board_.log(LogKind::ok, QStringLiteral("已连上电视 ") + connectAddress); // adb's own words are in the details
    watch_.connectedTo(connectAddress);
    AppPreferences::setValue(AppPreferences::lastConnectedKey, connectAddress);
    wireless_->nowTheParentsTv(connectAddress);
    co_await refreshDevice(false);
    co_return Outcome::success();
}

void TvLinkModel::cancelConnect()
{
    if (board_.state().connecting && connectStop_)
        connectStop_->stop();
}

int &TvLinkModel::scanListenMs()
{
    static int listen = 750;
    return listen;
}

QCoro::Task<> TvLinkModel::scan() { co_await scan_->run(std::chrono::milliseconds(scanListenMs())); }

void TvLinkModel::stopScan() { scan_->stop(); }

QCoro::Task<Outcome> TvLinkModel::connectTo(FoundTvs::Tv tv)
{
    board_.set(&S::ip, tv.port == 5555 ? tv.address : tv.adbAddress());
    co_return co_await connect();
}

QCoro::Task<Outcome> TvLinkModel::pair(QString address, QString code)
{
    co_return co_await wireless_->pair(std::move(address), std::move(code));
}

QCoro::Task<> TvLinkModel::disconnect()
{
    watch_.disconnectStarts();
    leftByHand_ = true;
    const QPointer<TvLinkModel> self(this);
    if (const auto serial = board_.state().deviceSerial)
        co_await DeviceConnection::disconnect(*port_, *serial);
    if (!self)
        co_return;
    // A check that started while adb was disconnecting may still list the TV.
    watch_.disconnectStarts();
    board_.set(&S::deviceSerial, std::nullopt);
    board_.set(&S::deviceName, QString());
    if (onDisconnected_)
        onDisconnected_();
}

// ---- The device check --------------------------------------------------

QCoro::Task<> TvLinkModel::refreshDevice(bool quiet)
{
    const auto path = AdbAccess::adbPath();
    if (!path)
        co_return;
    const QPointer<TvLinkModel> self(this);
    DeviceWatch::Turn turn = watch_.checkStarts();
    QString listing = co_await DeviceConnection::listDevices(*path);
    if (!self || !watch_.stillCurrent(turn))
        co_return; // a newer check, connect or disconnect has the last word

    // The TV connected to last, then the one automation names, then the
    // stored address, then the first usable line.
    QStringList wishes;
    if (watch_.connected())
        wishes.append(*watch_.connected());
    if (qEnvironmentVariableIsSet("BR_ADB_SERIAL"))
        wishes.append(qEnvironmentVariable("BR_ADB_SERIAL"));
    const QString last = storedAddress(AppPreferences::lastConnectedKey);
    if (!last.isEmpty())
        wishes.append(last);
    const QString stored = TextUtil::trimBlanksAndLineBreaks(storedAddress(AppPreferences::ipKey));
    if (!stored.isEmpty())
        wishes.append(DeviceList::connectAddress(stored));

    if (auto asked = watch_.connected()) {
        const auto usable = [this, &listing, &asked] {
            return DeviceList::stateOf(listing, *asked, wireless_->guids()) == DeviceList::State::device;
        };
        if (watch_.listed(usable())) {
            // A TV on wireless debugging comes back on a new port, which its announcement names.
            const auto announced = wireless_->announcedAddress();
            co_await reconnectWhileAway(*asked, announced.value_or(*asked));
            if (!self)
                co_return;
            turn = watch_.checkStarts();
            listing = co_await DeviceConnection::listDevices(*path);
            if (!self || !watch_.stillCurrent(turn))
                co_return;
            if (watch_.connected())
                asked = watch_.connected(); // it may have come back on another port
            watch_.listedAfterReconnect(usable());
        }
    }
    const auto chosen = DeviceList::choose(listing, wishes, wireless_->guids());
    // A TV that stopped answering is asked again at each check; back, it takes orders again.
    if (chosen && boardPort_->isSilent(chosen->serial)) {
        co_await boardPort_->answers(chosen->serial);
        if (!self)
            co_return;
    }
    if (chosen)
        leftByHand_ = false;
    showOtherTvs(chosen ? QList<DeviceList::Device>() : DeviceList::usable(listing, wireless_->guids()),
                 chosen || wishes.isEmpty() || leftByHand_ ? QString() : wishes.first());

    const std::optional<QString> serial = chosen ? std::optional(chosen->serial) : std::nullopt;
    const bool serialChanged = serial != board_.state().deviceSerial;
    board_.set(&S::deviceSerial, serial);
    board_.set(&S::deviceName, chosen ? chosen->name : QString());

    if (!serialChanged) {
        if (chosen && onStillThere_)
            co_await onStillThere_();
        co_return;
    }
    if (chosen) {
        board_.log(LogKind::ok, QStringLiteral("电视已连接：") + chosen->name + QStringLiteral("（") + chosen->serial
                                    + QStringLiteral("）"));
        if (onNewTv_)
            co_await onNewTv_();
    } else if (!quiet) {
        board_.log(LogKind::warn, QStringLiteral("没有已连接的电视"));
    }
}

// The TVs the parent may switch to, when none is chosen: their own TV is away
// (`away`), or this is a first start and adb knows several. Never chosen for them.
void TvLinkModel::showOtherTvs(const QList<DeviceList::Device> &others, const QString &away)
{
    const bool news = others != board_.state().otherTvs && !others.isEmpty();
    const bool wirelessOff = !away.isEmpty() && wireless_->isParentsWirelessTv(away);
    if (wirelessOff && !board_.state().awayWireless)
        board_.log(LogKind::warn, awayWirelessWords);
    board_.set(&S::awayWireless, wirelessOff);
    board_.set(&S::awayTv, away);
    board_.set(&S::otherTvs, others);
    if (!news)
        return;
    QStringList names;
    for (const DeviceList::Device &tv : others)
        names.append(tv.name);
    board_.log(LogKind::warn, (away.isEmpty() ? QStringLiteral("找到了好几台电视：")
                                              : QStringLiteral("你的电视 ") + away + QStringLiteral(" 连不上；还连着："))
                                  + names.join(QStringLiteral("、")) + QStringLiteral("。要用哪台，请在右上角点「改用」。"));
}

QCoro::Task<> TvLinkModel::switchTo(QString serial)
{
    watch_.connectStarts();
    leftByHand_ = false;
    watch_.connectedTo(serial);
    AppPreferences::setValue(AppPreferences::lastConnectedKey, serial);
    wireless_->nowTheParentsTv(serial);
    AppPreferences::setValue(AppPreferences::ipKey, serial);
    board_.set(&S::ip, serial);
    co_await refreshDevice(false);
}

// The TV the parent connected to went away (asleep, or off the Wi-Fi): adb
// lists it offline until the connection is made again, or not at all once it
// gave up. Each device check tries once more until it is back, and says once
// that it could not.
QCoro::Task<> TvLinkModel::reconnectWhileAway(QString address, QString now)
{
    const QPointer<TvLinkModel> self(this);
    if (now != address) { // its leftover on the old port goes
        const QStringList drop{QStringLiteral("disconnect"), address};
        co_await port_->adb(drop, 10, false);
        if (!self)
            co_return;
    }
    const Result<AdbAnswers::Connect> again = co_await DeviceConnection::reconnect(*port_, now);
    if (!self)
        co_return;
    if (again.outcome.ok && now != address) {
        watch_.connectedTo(now);
        AppPreferences::setValue(AppPreferences::lastConnectedKey, now);
    }
    if (watch_.reconnectEnded(again.outcome.ok))
        board_.log(LogKind::warn, QStringLiteral("电视 ") + address + QStringLiteral(" 掉线了，重新连接没成功：") + again.outcome.message);
}

// ---- Start-up ----------------------------------------------------------

QCoro::Task<> TvLinkModel::firstLook()
{
    const QPointer<TvLinkModel> self(this);
    co_await wireless_->listen();
    if (!self)
        co_return;
    co_await refreshDevice(true);
    if (self && !board_.state().deviceSerial)
        co_await reconnectLastTv();
    if (!self)
        co_return;
    lookedFor_ = true;
    emit lookedForTheTv();
}

// The app runs its own adb server, which knows no TV when the app starts:
// the TV it connected to last time is connected again, once and quietly.
QCoro::Task<> TvLinkModel::reconnectLastTv()
{
    const QString last = storedAddress(AppPreferences::lastConnectedKey);
    if (last.isEmpty() || !AdbAccess::adbPath())
        co_return;
    const DeviceWatch::Turn turn = watch_.connectStarts();
    const QString waiting = QStringLiteral("正在连接上次的电视 ") + last + QStringLiteral("…");
    board_.busy(waiting);
    board_.set(&S::connecting, true);
    auto stop = std::make_shared<StopSwitch>();
    connectStop_ = stop;
    const QPointer<TvLinkModel> self(this);
    const Result<AdbAnswers::Connect> first = co_await DeviceConnection::connect(*port_, last, stop);
    if (!self)
        co_return;
    const Outcome answer = co_await FirstConnection::settle(port_, &board_, last, first, liveGuids(), stop);
    if (!self)
        co_return;
    if (connectStop_ == stop) { // not taken over by the parent's own connect
        board_.busy(QString());
        board_.set(&S::connecting, false);
    }
    if (!watch_.stillCurrent(turn))
        co_return; // the parent connected or disconnected meanwhile
    if (answer.cancelled) {
        board_.log(LogKind::info, QStringLiteral("已取消连接上次的电视 ") + last);
        co_return;
    }
    if (answer.why == Outcome::Why::needsPermission) {
        board_.present(answer);
        co_return;
    }
    if (!answer.ok) {
        board_.log(LogKind::warn, QStringLiteral("没能自动连上上次的电视 ") + last + QStringLiteral("：") + answer.message);
        co_return;
    }
    watch_.connectedTo(last);
    co_await refreshDevice(true);
}
