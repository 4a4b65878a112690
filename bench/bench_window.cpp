// The window's cost: process start to first paint, resident memory when idle
// with a TV connected, and the CPU that the 8-second device check takes
// (this process and its adb children). The simulated TV runs in its own process.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "models/HelperModel.h"
#include "CpuTime.h"
#include "TvProcess.h"
#include "support/AdbHarness.h"
#include "ui/AppWindow.h"

using namespace TestSupport;

namespace {

double secondsSinceProcessStart()
{
    QFile stat("/proc/self/stat"), uptime("/proc/uptime");
    stat.open(QIODevice::ReadOnly);
    uptime.open(QIODevice::ReadOnly);
    const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
    const double started = fields.value(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    return uptime.readAll().split(' ').first().toDouble() - started;
}

double residentMegabytes()
{
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

class FirstPaint : public QObject {
public:
    double at = -1;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && at < 0)
            at = secondsSinceProcessStart();
        return false;
    }
};

}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    IsolatedApp isolated;
    AdbHarness adb;
    TvProcess tv;
    const QString serial = tv.start();
    adb.run({"connect", serial}); // the adb server runs before the window, as on a desktop in use

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    FirstPaint paint;
    auto *model = new HelperModel(&app);
    AppWindow window(model);
    window.installEventFilter(&paint);
    window.showCentered();
    for (int i = 0; i < 500 && paint.at < 0; ++i)
        QTest::qWait(10);
    settle(*model);

    QTest::qWait(2000);
    const double cpuBefore = cpuSeconds();
    QElapsedTimer idle;
    idle.start();
    // Idle for three device checks. QTest::qWait would wake every 10 ms itself;
    // a plain event loop sleeps until something happens.
    QEventLoop idleLoop;
    QTimer::singleShot(24000, &idleLoop, &QEventLoop::quit);
    idleLoop.exec();
    const double cpuShare = (cpuSeconds() - cpuBefore) / (idle.elapsed() / 1000.0) * 100;

    // The app builds a page when its tab is first shown: the slowest first
    // visit, from the click to the page painted.
    double slowestFirstVisit = 0;
    {
        AppWindow onDemand(model, AppWindow::Pages::whenShown);
        onDemand.show();
        QTest::qWait(200);
        for (Tab tab : {Tab::store, Tab::study, Tab::ads, Tab::screensaver, Tab::music}) {
            QElapsedTimer visit;
            visit.start();
            model->set(&ModelState::tab, tab);
            onDemand.repaint();
            slowestFirstVisit = std::max(slowestFirstVisit, visit.nsecsElapsed() / 1e6);
        }
        model->set(&ModelState::tab, Tab::agent);
    }

    // An absolute time says as much about the machine as about the app: start-up
    // is judged by bench_startup's ratio to a bare Qt window; this is for reading.
    std::printf("start to first paint: %.0f ms (judged by the start-up ratio below)\n", paint.at * 1000);
    std::printf("first visit of a tab, page built and painted: slowest %.1f ms (target <= 100)\n", slowestFirstVisit);
    std::printf("resident memory, idle with %s connected: %.1f MB (target <= 80)\n",
                qPrintable(model->state().deviceName.isEmpty() ? QString("no TV") : model->state().deviceName),
                residentMegabytes());
    std::printf("idle CPU with the 8-second check (app and its adb children): %.2f %% of one core (target < 0.5)\n",
                cpuShare);
    return 0;
}
