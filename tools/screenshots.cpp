// Renders the window on every page (and the sheets) to PNG files, at the
// standard and the minimum window size:  quorrel-screenshots OUT_DIR
#include <QApplication>
#include <QDir>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include "models/HelperModel.h"
#include "ui/AppWindow.h"
#include "ui/TabInfo.h"

int main(int argc, char *argv[])
{
    qputenv("BR_WEB_BASE", "http://127.0.0.1:9"); // nothing leaves this machine
    qputenv("BR_AI_BASE", "http://127.0.0.1:9/v1");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    const QString out = app.arguments().value(1, QStringLiteral("screenshots"));
    QDir().mkpath(out);

    qputenv("BR_ADB", "/nonexistent"); // keep the sample TV below in place
    HelperModel model;
    AppWindow window(&model);
    window.show();
    QObject::connect(&model, &HelperModel::startupDone, &app, [&] {
    model.set(&ModelState::deviceSerial, QStringLiteral("192.168.1.20:5555"));
    model.set(&ModelState::deviceName, QStringLiteral("Mi TV 4A"));
    model.set(&ModelState::ip, QStringLiteral("192.168.1.20"));
    model.set(&ModelState::balanceUSD, 3.8);
    model.set(&ModelState::usedUSD, 1.2);
    model.log(LogKind::cmd, QStringLiteral("adb connect 192.168.1.20:5555"));
    model.log(LogKind::ok, QStringLiteral("电视已连接：Mi TV 4A（192.168.1.20:5555）"));
    model.log(LogKind::warn, QStringLiteral("1 条设置命令失败（老电视可能不支持「设为桌面」）"));
    model.log(LogKind::error, QStringLiteral("推送失败：儿歌.mp3 — adb: error: failed to copy"));
    QTimer::singleShot(300, &app, [&] {
        for (const QSize size : {QSize(1000, 780), QSize(960, 720), QSize(1280, 900)}) {
            window.resize(size);
            for (const TabInfo &info : kTabs) {
                model.set(&ModelState::tab, info.tab);
                QApplication::processEvents();
                window.grab().save(QDir(out).filePath(QStringLiteral("%1-%2x%3.png")
                                                          .arg(Tabs::rawValue(info.tab))
                                                          .arg(size.width())
                                                          .arg(size.height())));
            }
        }
        model.set(&ModelState::toast, QStringLiteral("已推送到电视，回电视就能看到新题目"));
        QApplication::processEvents();
        window.grab().save(QDir(out).filePath(QStringLiteral("toast.png")));

        // Main states of the pages, and the two sheets.
        StudyConfig config;
        config.questions = {QuizItem{QUuid::createUuid(), QStringLiteral("37 + 45 = ？"), {"82", "72", "92", "71"}, 0, {}},
                            QuizItem{QUuid::createUuid(), QStringLiteral("9 × 7 = ？"), {"56", "63", "72", "64"}, 1, {}}};
        model.set(&ModelState::generated, config);
        model.set(&ModelState::musicTracks, QStringList{"小星星.mp3", "两只老虎.mp3", "Twinkle twinkle little star (piano).flac",
                                                        "4.mp3", "5.mp3", "6.mp3", "7.mp3", "8.mp3", "9.mp3"});
        model.set(&ModelState::dnsMode, QStringLiteral("hostname"));
        model.set(&ModelState::dnsSpecifier, QStringLiteral("dns.adguard-dns.com"));
        model.set(&ModelState::androidSdk, 30);
        model.set(&ModelState::agentMessages, QList<AgentMsg>{
                                                  {QUuid::createUuid(), "user", QStringLiteral("把电视广告去掉")},
                                                  {QUuid::createUuid(), "assistant", QStringLiteral("好，我把电视的私人 DNS 换成广告拦截，重启也不会掉。")},
                                                  {QUuid::createUuid(), "result", QStringLiteral("✅ 广告拦截已开启")}});
        model.set(&ModelState::toast, std::nullopt);
        window.resize(1000, 780);
        for (const TabInfo &info : kTabs) {
            model.set(&ModelState::tab, info.tab);
            QApplication::processEvents();
            window.grab().save(QDir(out).filePath(QStringLiteral("%1-filled-1000x780.png").arg(Tabs::rawValue(info.tab))));
        }
        auto grabSheet = [&](const char *name, const QString &file) {
            QApplication::processEvents();
            if (auto *sheet = window.findChild<QWidget *>(QString::fromLatin1(name)))
                sheet->grab().save(QDir(out).filePath(file));
        };
        model.set(&ModelState::showRecharge, true);
        grabSheet("rechargeSheet", QStringLiteral("sheet-recharge.png"));
        model.set(&ModelState::showRecharge, false);
        model.set(&ModelState::update, UpdateInfo{QUuid::createUuid(), QStringLiteral("1.1.0"), QStringLiteral("https://x/q.zip"),
                                                  QStringLiteral("新增：翻页时钟可以设成系统屏保。\n修复：部分电视推送失败。"), false});
        grabSheet("updateSheet", QStringLiteral("sheet-update.png"));
        app.quit();
    });
    });
    return app.exec();
}
