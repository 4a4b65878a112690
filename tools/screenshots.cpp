// Renders the window on every page (and the sheets) to PNG files, at the
// standard and the minimum window size:  quorrel-screenshots OUT_DIR
#include <QApplication>
#include <QDir>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include "app/HelperModel.h"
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
        for (const QSize size : {QSize(1000, 780), QSize(960, 720)}) {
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
        app.quit();
    });
    });
    return app.exec();
}
