#include <QApplication>
#include <QCoroTask>
#include <QPointer>
#include <QDir>
#include <QFont>
#include <QProcess>
#include <QTemporaryDir>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <optional>

#include "core/AppPreferences.h"
#include "app/DesktopRegistration.h"
#include "app/LinkEvents.h"
#include "models/HelperModel.h"
#include "tvlink/AdbAccess.h"
#include "update/RunningBundle.h"
#include "app/SingleInstance.h"
#include "core/HttpUtil.h"
#include "ui/AppWindow.h"
#include "ui/QtChinese.h"
#include "ui/FirstFrame.h"
#include "ui/FirstPaintMark.h"

namespace {

constexpr quint16 kDemoPort = 15555;

void useLightLook()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette()); // light whatever the desktop theme
    QFont font = QApplication::font();
    font.setFamilies({font.family(), QStringLiteral("Noto Sans CJK SC")});
    QApplication::setFont(font);
}

QCoro::Task<> registerOnly()
{
    co_await DesktopRegistration::ensure(QCoreApplication::applicationFilePath());
    QCoreApplication::exit(0);
}

// The desktop learns once that this binary opens quorrel:// links.
QCoro::Task<> registerWithTheDesktop(QPointer<HelperModel> model)
{
    const bool wrote = co_await DesktopRegistration::ensure(QCoreApplication::applicationFilePath());
    if (wrote && model)
        model->log(LogKind::info, QStringLiteral("已登记为 quorrel:// 链接的打开方式"));
}

}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    FirstPaintMark::part("application");
    QApplication::setOrganizationName(QStringLiteral("Quorrel"));
    QApplication::setApplicationName(QStringLiteral("Quorrel"));
    QApplication::setQuitOnLastWindowClosed(true);

    const QStringList args = QApplication::arguments().mid(1);
    const bool demo = args.contains(QStringLiteral("--demo"));
    QString link;
    for (const QString &arg : args)
        if (arg.startsWith(QLatin1String("quorrel:"), Qt::CaseInsensitive) && link.isEmpty())
            link = arg; // only the first link counts

    if (args.contains(QStringLiteral("--register"))) { // the install script: register this binary, then stop
        registerOnly();
        return app.exec();
    }

    SingleInstance instance;
    if (!instance.claim(link))
        return 0;
    FirstPaintMark::part("one instance");

    // Demo: a simulated TV on loopback, with its packages as the app's resources.
    QProcess demoTv;
    std::optional<QTemporaryDir> demoDir; // private to this user and run: nothing of anyone else's is run or installed
    if (demo) {
        const QString dir = demoDir.emplace().path();
        qputenv("BR_RESOURCES", dir.toUtf8());
        demoTv.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/tvsim"));
        // It answers as slowly as a real TV over Wi-Fi does.
        demoTv.setArguments({QStringLiteral("demo"), QStringLiteral("--dir"), dir, QStringLiteral("--port"),
                             QString::number(kDemoPort), QStringLiteral("--latency"), QStringLiteral("real")});
        demoTv.start();
    }

    useLightLook();
    QtChinese::install();
    FirstPaintMark::part("look and Qt's Chinese");
    auto *model = new HelperModel(&app, HelperModel::Startup::onStart);
    FirstPaintMark::part("model");
    // A company's TLS proxy: its certificates, named by SSL_CERT_FILE / SSL_CERT_DIR, are trusted too.
    if (qEnvironmentVariableIsSet("SSL_CERT_FILE") || qEnvironmentVariableIsSet("SSL_CERT_DIR")) {
        const Outcome trusted = HttpUtil::trustCertificatesFromEnvironment();
        model->log(trusted.ok ? LogKind::info : LogKind::warn, trusted.message);
    }
    if (demo)
        model->set(&ModelState::ip, QStringLiteral("127.0.0.1:%1").arg(kDemoPort));
    if (args.contains(QStringLiteral("--update-failed"))) // the swap script put this version back
        model->set(&ModelState::errorText, QStringLiteral("新版本没有装上，已经换回原来的版本，一切照旧。\n"
                                                          "可以稍后再试一次，或到官网手动下载新版覆盖。"));
    AppWindow window(model, AppWindow::Pages::whenShown);
    FirstPaintMark::part("window built");
    // The TV, the key and updates are looked at once the window is on screen.
    FirstFrame::then(&window, [model] { model->start(); }, 1000);
    FirstPaintMark::watch(&window); // for the start-up benchmark, when it asks
    window.showCentered();
    FirstPaintMark::part("window shown");

    QObject::connect(&instance, &SingleInstance::messageReceived, &window, [&window, model](const QString &message) {
        window.bringToFront();
        if (!message.isEmpty())
            model->handleDeepLink(QUrl(message));
    });
    if (!link.isEmpty())
        model->handleDeepLink(QUrl(link));
    LinkEvents linkEvents;
    app.installEventFilter(&linkEvents);
    QObject::connect(&linkEvents, &LinkEvents::linkOpened, &window, [&window, model](const QUrl &url) {
        window.bringToFront();
        model->handleDeepLink(url);
    });
    // The Debian package registers its own entry system-wide.
    if (!installedByPackageManager(AdbAccess::resources()))
        registerWithTheDesktop(model);

    const int code = app.exec();
    AppPreferences::flush(); // the window is gone; let the last preference reach the disk
    if (demoTv.state() != QProcess::NotRunning) {
        demoTv.write("quit\n");
        demoTv.closeWriteChannel();
    }
    return code;
}
