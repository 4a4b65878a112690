#include "WirelessLink.h"

#include <QTimer>

#include "core/AppPreferences.h"
#include "models/board/StateBoard.h"
#include "tvlink/AdbAccess.h"
#include "tvlink/CommandRunner.h"
#include "tvlink/NetworkBrowser.h"
#include "tvlink/PairingAnswers.h"
#include "tvlink/TvAddress.h"
#include "tvlink/WirelessPairing.h"

#include "tvlink/NextSignal.h"

using S = LinkFields;

namespace {

const QString kConnectType = QStringLiteral("_adb-tls-connect._tcp");
const QString kPairingType = QStringLiteral("_adb-tls-pairing._tcp");

QString addressWithPort(const FoundTvs::Announcement &a)
{
    return a.address + QLatin1Char(':') + QString::number(a.port);
}

bool isType(const FoundTvs::Announcement &a, const QString &type)
{
    return a.type == type || a.type == type + QLatin1Char('.');
}

}

WirelessLink::WirelessLink(StateBoard &board, std::shared_ptr<TvPort> port, QObject *parent)
    : QObject(parent), board_(board), port_(std::move(port))
{
    // The parent's TV as it was last connected: its guid at its address.
    const auto guid = AppPreferences::value(AppPreferences::lastGuidKey);
    const QString last = AppPreferences::value(AppPreferences::lastConnectedKey).value_or(QString());
    if (guid && PairingAnswers::guidFrom(*guid) && !TvIdentity::hostOf(last).isEmpty())
        guids_.insert(*guid, TvIdentity::hostOf(last));
}

WirelessLink::~WirelessLink() = default;

int &WirelessLink::announcementWaitMs()
{
    static int wait = 3000;
    return wait;
}

std::optional<QString> WirelessLink::parentsGuid() const
{
    const auto guid = AppPreferences::value(AppPreferences::lastGuidKey);
    if (guid && PairingAnswers::guidFrom(*guid))
        return guid;
    return std::nullopt;
}

bool WirelessLink::isParentsWirelessTv(const QString &address) const
{
    const auto guid = parentsGuid();
    if (!guid)
        return false;
    const QString hostPart = TvIdentity::hostOf(address);
    const QString host = hostPart.isEmpty() ? address : hostPart;
    return guids_.value(*guid) == host || PairingAnswers::guidOfSerial(address) == guid;
}

std::optional<QString> WirelessLink::announcedAt(const QString &guid) const
{
    if (!connects_)
        return std::nullopt;
    for (const FoundTvs::Announcement &a : connects_->current())
        if (a.name == guid && FoundTvs::homeAddress(a.address) && a.port > 0)
            return addressWithPort(a);
    return std::nullopt;
}

std::optional<QString> WirelessLink::announcedAddress() const
{
    const auto guid = parentsGuid();
    return guid ? announcedAt(*guid) : std::nullopt;
}

bool WirelessLink::isWirelessAddress(const QString &address) const
{
    const QString host = TvIdentity::hostOf(address);
    return !host.isEmpty() && std::find(guids_.cbegin(), guids_.cend(), host) != guids_.cend();
}

void WirelessLink::nowTheParentsTv(const QString &address)
{
    if (isParentsWirelessTv(address))
        return;
    const auto listedGuid = PairingAnswers::guidOfSerial(address);
    const QString host = TvIdentity::hostOf(address);
    for (auto it = guids_.constBegin(); it != guids_.constEnd(); ++it) {
        if ((listedGuid && it.key() == *listedGuid) || (!host.isEmpty() && it.value() == host)) {
            AppPreferences::setValue(AppPreferences::lastGuidKey, it.key());
            return;
        }
    }
    AppPreferences::remove(AppPreferences::lastGuidKey);
}

QCoro::Task<> WirelessLink::listen()
{
    const QPointer<WirelessLink> self(this);
    if (!connects_) {
        connects_ = new NetworkBrowser::ServiceWatch(kConnectType, this);
        QObject::connect(connects_, &NetworkBrowser::ServiceWatch::resolved, this, &WirelessLink::heardConnect);
        pairings_ = new NetworkBrowser::ServiceWatch(kPairingType, this);
        QObject::connect(pairings_, &NetworkBrowser::ServiceWatch::resolved, this, &WirelessLink::heardPairing);
        QObject::connect(pairings_, &NetworkBrowser::ServiceWatch::withdrawn, this, [this](const QString &) {
            // The pairing screen closed: its address is no use any more, unless another is still announced.
            const auto open = pairings_->current();
            board_.set(&S::pairAddress, open.isEmpty() ? QString() : addressWithPort(open.first()));
        });
    }
    if (!connects_->listening())
        co_await connects_->start();
    if (self && !pairings_->listening())
        co_await pairings_->start();
}

// A TV's connect port: its guid, at its address (for telling serials
// apart), and the parent's TV back on wireless debugging.
void WirelessLink::heardConnect(const FoundTvs::Announcement &a)
{
    if (!isType(a, kConnectType) || !PairingAnswers::guidFrom(a.name) || !FoundTvs::homeAddress(a.address))
        return;
    guids_.insert(a.name, a.address);
    if (a.name != parentsGuid() || comingBack_)
        return;
    const QString address = addressWithPort(a);
    if (atHome_ && atHome_(address))
        return;
    comeBack(address);
}

void WirelessLink::heardPairing(const FoundTvs::Announcement &a)
{
    if (!isType(a, kPairingType) || !FoundTvs::homeAddress(a.address) || a.port == 0)
        return;
    if (board_.state().pairAddress.isEmpty() || !board_.state().pairing)
        board_.set(&S::pairAddress, addressWithPort(a));
}

// The parent's TV turned wireless debugging on again, on a new port: the
// leftover connection to its old port goes, and the new one is made.
QCoro::Task<> WirelessLink::comeBack(QString address)
{
    comingBack_ = true;
    const QPointer<WirelessLink> self(this);
    const QString old = AppPreferences::value(AppPreferences::lastConnectedKey).value_or(QString());
    if (!old.isEmpty() && old != address) {
        const QStringList drop{QStringLiteral("disconnect"), old};
        co_await port_->adb(drop, 10, false);
        if (!self)
            co_return;
    }
    port_->log(LogKind::info, QStringLiteral("电视的无线调试又打开了，正在连接 ") + address + QStringLiteral("…"));
    if (connectAt_)
        co_await connectAt_(address, true);
    if (self)
        comingBack_ = false;
}

QCoro::Task<std::optional<QString>> WirelessLink::connectPortOf(QString guid)
{
    const QPointer<WirelessLink> self(this);
    co_await listen();
    if (!self || !connects_)
        co_return std::nullopt;
    QElapsedTimer waited;
    waited.start();
    while (!announcedAt(guid) && waited.elapsed() < announcementWaitMs()) {
        const std::chrono::milliseconds left(std::max<qint64>(1, announcementWaitMs() - waited.elapsed()));
        co_await NextSignal(connects_.data(), &NetworkBrowser::ServiceWatch::resolved, left);
        if (!self || !connects_)
            co_return std::nullopt;
    }
    co_return announcedAt(guid);
}

QCoro::Task<Outcome> WirelessLink::pair(QString address, QString code)
{
    if (board_.state().pairing)
        co_return Outcome::failure(); // one pairing at a time; the running one reports
    const QPointer<WirelessLink> self(this);
    // The pairing's end: the busy line goes, the note says what is left to do.
    const auto done = [this](const Outcome &outcome, const QString &note) {
        board_.busy(QString());
        board_.set(&S::pairing, false);
        board_.set(&S::pairNote, note);
        return outcome.cancelled ? outcome : board_.present(outcome);
    };
    const auto failed = [&done](const Outcome &outcome) { return done(outcome, outcome.cancelled ? QString() : outcome.message); };
    // What is typed is checked before anything runs.
    const std::variant<QString, TvAddress::Refused> typed = TvAddress::normalised(address);
    if (const auto *refused = std::get_if<TvAddress::Refused>(&typed))
        co_return failed(Outcome::failure(refused->why));
    const QString target = std::get<QString>(typed);
    if (!target.contains(QLatin1Char(':')))
        co_return failed(Outcome::failure(QStringLiteral("配对地址要带端口：照电视上「使用配对码配对设备」窗口里写的填，如 192.168.1.20:37123。")));
    const auto digits = PairingAnswers::pairingCode(code);
    if (!digits)
        co_return failed(Outcome::failure(QStringLiteral("配对码是电视上显示的 6 位数字，请再看一眼电视。")));
    const auto adb = AdbAccess::adbPath();
    if (!adb)
        co_return failed(Outcome::failure(AdbAccess::missingAdbMessage));

    board_.set(&S::pairing, true);
    board_.set(&S::pairNote, QString());
    board_.set(&S::pairAddress, target);
    board_.busy(QStringLiteral("正在和电视配对…"));
    const WirelessPairing::Abilities can = co_await WirelessPairing::abilities(*adb);
    if (!self)
        co_return Outcome::failure();
    if (!can.canPair)
        co_return failed(Outcome::failure(WirelessPairing::tooOldSentence(can.major)));
    co_await WirelessPairing::renewOldServer(*adb, *port_);
    if (!self)
        co_return Outcome::failure();
    const Result<QString> paired = co_await WirelessPairing::pair(*adb, *port_, target, *digits);
    if (!self)
        co_return Outcome::failure();
    if (!paired.ok())
        co_return failed(paired.outcome);

    const QString guid = *paired.value;
    const QString host = TvIdentity::hostOf(target);
    guids_.insert(guid, host);
    AppPreferences::setValue(AppPreferences::lastGuidKey, guid);
    board_.log(LogKind::ok, QStringLiteral("已和电视配对（") + guid + QStringLiteral("）"));
    board_.busy(QStringLiteral("已配对，正在找电视的连接端口…"));
    const std::optional<QString> connectAddress = co_await connectPortOf(guid);
    if (!self)
        co_return Outcome::failure();
    if (!connectAddress || TvIdentity::hostOf(*connectAddress) != host) {
        // Nothing announced here (no Avahi, or another network segment): the
        // 无线调试 screen shows the address to connect to.
        const QString next = QStringLiteral("已配对。电视没有在网络上报出连接端口：请看电视「无线调试」页上的「IP 地址和端口」"
                                            "（和配对的端口不一样），填进地址框，再点「连接」。");
        board_.set(&S::ip, host + QLatin1Char(':'));
        co_return done(Outcome::success(next), next);
    }
    done(Outcome::success(), QString());
    board_.set(&S::pairAddress, QString());
    co_return co_await connectAt_(*connectAddress, true);
}
