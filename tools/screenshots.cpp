// Renders the window to PNG files (offscreen): every page at the three window
// sizes, with no TV, with a TV that has Brevant and with one that has not, and
// then the busy line, toasts, the agent at work and the two sheets.
//   quorrel-screenshots OUT_DIR
// Files are named <tab>-<state>-<width>x<height>.png.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include "models/HelperModel.h"
#include "ui/AppWindow.h"
#include "ui/TabInfo.h"

namespace {

const QSize kSizes[] = {QSize(960, 720), QSize(1000, 780), QSize(1280, 900)};

// What a TV read back, as the board holds it once a refresh ended.
void showTv(HelperModel &model, const AppOnTv &brevant)
{
    model.set(&ModelState::deviceSerial, QStringLiteral("192.168.1.20:5555"));
    model.set(&ModelState::deviceName, QStringLiteral("Mi TV 4A"));
    model.set(&ModelState::ip, QStringLiteral("192.168.1.20"));
    model.set(&ModelState::installedVersion, brevant);
    model.set(&ModelState::homeTaken, std::optional<bool>(!brevant.isAbsent()));
    model.set(&ModelState::dnsMode, std::optional<QString>(QStringLiteral("hostname")));
    model.set(&ModelState::dnsSpecifier, QStringLiteral("dns.adguard-dns.com"));
    model.set(&ModelState::androidSdk, 30);
    model.set(&ModelState::androidRelease, QStringLiteral("11"));
    model.set(&ModelState::screensaverOn, true);
    model.set(&ModelState::screensaverComponents, QStringLiteral("com.tv.brevant/.StudyDream"));
    model.set(&ModelState::ticaraVersion, AppOnTv::present(QStringLiteral("1.4.0")));
    model.set(&ModelState::musicTracks,
              brevant.isAbsent()
                  ? QStringList()
                  : QStringList{"小星星.mp3", "两只老虎.mp3", "Twinkle twinkle little star (piano).flac", "4.mp3", "5.mp3",
                                "6.mp3", "7.mp3", "8.mp3", "9.mp3"});
}

// The TV went away; what was read of it stays on the board.
void dropTv(HelperModel &model)
{
    model.set(&ModelState::deviceSerial, std::nullopt);
    model.set(&ModelState::deviceName, QString());
    model.set(&ModelState::installedVersion, AppOnTv());
}

}

int main(int argc, char *argv[])
{
    qputenv("BR_WEB_BASE", "http://127.0.0.1:9"); // nothing leaves this machine
    qputenv("BR_AI_BASE", "http://127.0.0.1:9/v1");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    const QDir out(app.arguments().value(1, QStringLiteral("screenshots")));
    QDir().mkpath(out.path());

    qputenv("BR_ADB", "/nonexistent"); // keep the sample TV below in place
    HelperModel model;
    AppWindow window(&model);
    window.show();
    auto focusByKeyboard = [&](const QString &name) {
        QApplication::processEvents();
        if (auto *control = window.findChild<QWidget *>(name))
            control->setFocus(Qt::TabFocusReason);
    };
    auto save = [&](const QString &name) {
        for (int pass = 0; pass < 4; ++pass) // a change of size travels up the layouts one pass at a time
            QApplication::processEvents();
        window.grab().save(out.filePath(name + QStringLiteral(".png")));
    };
    // Each page at each size; a page that scrolls also scrolled to its end ("…-end").
    auto everyTab = [&](const QString &state) {
        for (const QSize size : kSizes) {
            window.resize(size);
            for (const TabInfo &info : kTabs) {
                model.set(&ModelState::tab, info.tab);
                const QString name =
                    QStringLiteral("%1-%2-%3x%4").arg(Tabs::rawValue(info.tab), state).arg(size.width()).arg(size.height());
                save(name);
                auto *scroll = window.findChild<QScrollArea *>(QStringLiteral("scroll-") + Tabs::rawValue(info.tab));
                if (scroll && scroll->verticalScrollBar()->maximum() > 0) {
                    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                    save(name + QStringLiteral("-end"));
                    scroll->verticalScrollBar()->setValue(0);
                }
            }
        }
    };
    QObject::connect(&model, &HelperModel::startupDone, &app, [&] {
        model.set(&ModelState::balanceUSD, 3.8);
        model.set(&ModelState::usedUSD, 1.2);
        model.board().log(LogKind::cmd, QStringLiteral("adb connect 192.168.1.20:5555"), true);
        model.board().log(LogKind::info, QStringLiteral("connected to 192.168.1.20:5555"), true);
        model.log(LogKind::ok, QStringLiteral("已连上电视 192.168.1.20:5555"));
        model.log(LogKind::ok, QStringLiteral("电视已连接：Mi TV 4A（192.168.1.20:5555）"));
        model.log(LogKind::warn, QStringLiteral("1 条设置命令失败（老电视可能不支持「设为桌面」）"));
        model.log(LogKind::error, QStringLiteral("推送失败：儿歌.mp3（电视的存储空间不够了）"));
        QTimer::singleShot(300, &app, [&] {
            StudyConfig config;
            config.questions = {QuizItem{QUuid::createUuid(), QStringLiteral("37 + 45 = ？"), {"82", "72", "92", "71"}, 0, {}},
                                QuizItem{QUuid::createUuid(), QStringLiteral("9 × 7 = ？"), {"56", "63", "72", "64"}, 1, {}}};
            model.set(&ModelState::generated, config);
            model.set(&ModelState::agentMessages,
                      QList<AgentMsg>{{QUuid::createUuid(), "user", QStringLiteral("把电视广告去掉")},
                                      {QUuid::createUuid(), "assistant", QStringLiteral("好，我把电视的私人 DNS 换成广告拦截，重启也不会掉。")},
                                      {QUuid::createUuid(), "result", QStringLiteral("✅ 广告拦截已开启")},
                                      {QUuid::createUuid(), "user", QStringLiteral("放点音乐")},
                                      {QUuid::createUuid(), "result", QStringLiteral("❌ 音乐没放成：电视上还没装 Brevant")}});

            // The first start's guide: empty, with what a scan heard, while the
            // TV asks 允许, once connected, and with Brevant in place.
            for (const QSize size : {kSizes[0], kSizes[2]}) {
                window.resize(size);
                const QString at = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
                model.set(&ModelState::guideShown, true);
                dropTv(model);
                model.set(&ModelState::foundTvs, QList<FoundTvs::Tv>());
                save(QStringLiteral("guide-first") + at);
                model.set(&ModelState::foundTvs, QList<FoundTvs::Tv>{{QStringLiteral("客厅电视"), QStringLiteral("192.168.1.20"), 5555, true},
                                                                     {QStringLiteral("卧室的电视"), QStringLiteral("192.168.1.31"), 5555, false}});
                save(QStringLiteral("guide-found") + at);
                // A TV on wireless debugging: it shows its pairing code, the top bar's form open.
                FoundTvs::Tv showingCode{QStringLiteral("Chromecast"), QStringLiteral("192.168.1.40"), 41877, true};
                showingCode.guid = QStringLiteral("adb-2233fd19-9mU6UL");
                showingCode.pairingAddress = QStringLiteral("192.168.1.40:37123");
                model.set(&ModelState::foundTvs, QList<FoundTvs::Tv>{showingCode});
                model.set(&ModelState::pairAddress, showingCode.pairingAddress);
                model.set(&ModelState::pairNote, QStringLiteral("配对码不对，电视没有接受。请对照电视上显示的 6 位配对码再输一次（窗口关掉再打开会换新码）。"));
                if (auto *open = window.findChild<QAbstractButton *>(QStringLiteral("showPairing")))
                    open->setChecked(true);
                save(QStringLiteral("guide-pairing") + at);
                if (auto *open = window.findChild<QAbstractButton *>(QStringLiteral("showPairing")))
                    open->setChecked(false);
                model.set(&ModelState::pairNote, QString());
                model.set(&ModelState::awayWireless, true);
                model.set(&ModelState::awayTv, showingCode.adbAddress());
                save(QStringLiteral("guide-wireless-off") + at);
                model.set(&ModelState::awayWireless, false);
                model.set(&ModelState::awayTv, QString());
                model.set(&ModelState::foundTvs, QList<FoundTvs::Tv>());
                model.set(&ModelState::connecting, true);
                model.set(&ModelState::busyMessage, QStringLiteral("正在等电视上的「允许」…"));
                model.set(&ModelState::waitingForAllow, QStringLiteral("192.168.1.20:5555"));
                save(QStringLiteral("guide-allow") + at);
                model.set(&ModelState::tab, Tab::store);
                model.set(&ModelState::guideShown, false);
                save(QStringLiteral("allow-banner") + at);
                model.set(&ModelState::guideShown, true);
                model.set(&ModelState::waitingForAllow, QString());
                model.set(&ModelState::busyMessage, QString());
                model.set(&ModelState::connecting, false);
                showTv(model, AppOnTv::absent());
                save(QStringLiteral("guide-connected") + at);
                focusByKeyboard(QStringLiteral("guideInstall"));
                save(QStringLiteral("focus-guide-install") + at);
                showTv(model, AppOnTv::present(QStringLiteral("6.2")));
                save(QStringLiteral("guide-ready") + at);
            }
            model.set(&ModelState::guideShown, false);

            showTv(model, AppOnTv::present(QStringLiteral("6.2")));
            everyTab(QStringLiteral("brevant"));
            // Filled buttons focused from the keyboard, with their ring.
            window.resize(kSizes[0]);
            model.set(&ModelState::tab, Tab::ads);
            focusByKeyboard(QStringLiteral("enableAdBlock"));
            save(QStringLiteral("focus-ads-enable"));
            model.set(&ModelState::tab, Tab::study);
            focusByKeyboard(QStringLiteral("installButton"));
            save(QStringLiteral("focus-study-install"));
            focusByKeyboard(QStringLiteral("tabRow-music"));
            save(QStringLiteral("focus-sidebar-row"));
            showTv(model, AppOnTv::absent());
            everyTab(QStringLiteral("nobrevant"));
            showTv(model, AppOnTv());
            model.set(&ModelState::ticaraVersion, AppOnTv());
            everyTab(QStringLiteral("unread"));
            showTv(model, AppOnTv::present(QStringLiteral("6.2")));
            dropTv(model);
            everyTab(QStringLiteral("notv"));

            // What comes and goes over the pages, at the smallest size.
            window.resize(kSizes[0]);
            showTv(model, AppOnTv::present(QStringLiteral("6.2")));
            model.set(&ModelState::tab, Tab::study);
            model.set(&ModelState::installing, true);
            model.set(&ModelState::busyMessage, QStringLiteral("正在安装 Brevant 到 Mi TV 4A…"));
            QTimer::singleShot(11200, &app, [&] {
                save(QStringLiteral("busy-960x720"));
                model.set(&ModelState::installing, false);
                model.set(&ModelState::busyMessage, QString());
                model.set(&ModelState::toast, QStringLiteral("已推送到电视，回电视就能看到新题目"));
                save(QStringLiteral("toast-960x720"));
                model.set(&ModelState::toast, std::nullopt);
                model.set(&ModelState::toastFailed, true);
                model.set(&ModelState::toast, QStringLiteral("推送失败：电视拒绝了这次安装（INSTALL_FAILED_VERIFICATION_FAILURE），"
                                                              "请在电视的「设置 → 安全」里允许安装未知来源的应用后再试一次"));
                save(QStringLiteral("toast-long-960x720"));
                model.set(&ModelState::toast, std::nullopt);
                model.set(&ModelState::toastFailed, false);

                model.set(&ModelState::tab, Tab::agent);
                model.set(&ModelState::agentBusy, true);
                model.set(&ModelState::agentActionHint, QStringLiteral("开启广告拦截"));
                save(QStringLiteral("agent-busy-960x720"));
                model.set(&ModelState::agentBusy, false);
                model.set(&ModelState::agentActionHint, QString());

                window.resize(1000, 780);
                auto grabSheet = [&](const char *name, const QString &file) {
                    QApplication::processEvents();
                    if (auto *sheet = window.findChild<QWidget *>(QString::fromLatin1(name))) {
                        sheet->grab().save(out.filePath(file));
                        for (const char *button : {"saveAndQuery", "updateNow"})
                            if (auto *filled = sheet->findChild<QWidget *>(QString::fromLatin1(button))) {
                                filled->setFocus(Qt::TabFocusReason);
                                QApplication::processEvents();
                                sheet->grab().save(out.filePath(QStringLiteral("focus-") + file));
                            }
                    }
                };
                model.set(&ModelState::showRecharge, true);
                grabSheet("rechargeSheet", QStringLiteral("sheet-recharge.png"));
                model.set(&ModelState::showRecharge, false);
                model.set(&ModelState::update,
                          UpdateInfo{QUuid::createUuid(), QStringLiteral("1.1.0"), QStringLiteral("https://x/q.zip"),
                                     QStringLiteral("新增：翻页时钟可以设成系统屏保。\n修复：部分电视推送失败。"), false});
                grabSheet("updateSheet", QStringLiteral("sheet-update.png"));
                app.quit();
            });
        });
    });
    return app.exec();
}
