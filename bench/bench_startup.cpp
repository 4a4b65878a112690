// Start-up of the real quorrel binary against a bare Qt window started the
// same way: exec to the first frame painted (offscreen), and resident memory
// once idle. Runs alternate, nine pairs; medians compared. Each program marks
// the parts of its way to the first frame (FirstPaintMark::part): what each
// part costs is printed beside the ratio.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <time.h>

namespace {

struct Run {
    double firstFrameMs = -1;
    double residentMb = -1;
    QList<std::pair<QString, double>> partsMs; // each part's own time, in the order they ended; then "first frame"
};

qint64 nowNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double residentMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

Run startOnce(const QString &program)
{
    QTemporaryDir home;
    const QString mark = home.filePath("painted");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home.path());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        env.insert(name, home.filePath(QString::fromLatin1(name)));
    QDir().mkpath(home.filePath("XDG_RUNTIME_DIR"));
    env.insert("QRL_FIRST_PAINT_FILE", mark);
    env.insert("QRL_NO_DESKTOP_REGISTRATION", "1");
    env.insert("BR_ADB", "/nonexistent/adb"); // no TV
    env.insert("BR_WEB_BASE", "http://127.0.0.1:9");
    env.insert("BR_AI_BASE", "http://127.0.0.1:9/v1");
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    QProcess process;
    process.setProcessEnvironment(env);
    Run run;
    const qint64 started = nowNs();
    process.start(program, {});
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(mark) && waited.elapsed() < 15000)
        QThread::usleep(500); // a benchmark may poll; nothing here runs a UI
    QThread::msleep(20);
    QFile file(mark);
    if (file.open(QIODevice::ReadOnly))
        run.firstFrameMs = (file.readAll().toLongLong() - started) / 1e6;
    QFile parts(mark + ".parts");
    qint64 previous = started;
    if (parts.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : parts.readAll().split('\n')) {
            const qsizetype space = line.lastIndexOf(' ');
            if (space <= 0)
                continue;
            const qint64 at = line.mid(space + 1).toLongLong();
            run.partsMs.append({QString::fromUtf8(line.left(space)), (at - previous) / 1e6});
            previous = at;
        }
    }
    if (run.firstFrameMs >= 0)
        run.partsMs.append({QStringLiteral("first frame"), run.firstFrameMs - (previous - started) / 1e6});
    QThread::msleep(1500); // idle
    run.residentMb = residentMb(process.processId());
    process.kill();
    process.waitForFinished(3000);
    return run;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

// "application 21, one instance 1, …": each part's median, in the order of the first run.
QString partsLine(const QList<Run> &runs)
{
    QStringList shown;
    if (runs.isEmpty())
        return {};
    for (const auto &[name, unused] : runs.first().partsMs) {
        QList<double> times;
        for (const Run &run : runs)
            for (const auto &[other, ms] : run.partsMs)
                if (other == name)
                    times << ms;
        shown << QStringLiteral("%1 %2").arg(name).arg(median(times), 0, 'f', 1);
    }
    return shown.join(QStringLiteral(", "));
}

}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    QList<double> appMs, bareMs, appMb, bareMb;
    QList<Run> appRuns, bareRuns;
    for (int i = 0; i < 9; ++i) {
        const Run a = startOnce(dir + "/quorrel");
        const Run b = startOnce(dir + "/bench_minimal_window");
        if (a.firstFrameMs < 0 || b.firstFrameMs < 0) {
            std::fprintf(stderr, "a window never painted\n");
            return 1;
        }
        appRuns << a;
        bareRuns << b;
        appMs << a.firstFrameMs;
        bareMs << b.firstFrameMs;
        appMb << a.residentMb;
        bareMb << b.residentMb;
    }
    const double a = median(appMs), b = median(bareMs), am = median(appMb), bm = median(bareMb);
    std::printf("exec to first frame, quorrel %.0f ms, bare Qt window %.0f ms: ratio %.2f (target <= 1.4)\n", a, b, a / b);
    std::printf("idle resident memory, quorrel %.1f MB, bare Qt window %.1f MB: ratio %.2f (target <= 1.8)\n", am, bm, am / bm);
    std::printf("start-up parts, quorrel (median ms each): %s\n", qPrintable(partsLine(appRuns)));
    std::printf("start-up parts, bare Qt window (median ms each): %s\n", qPrintable(partsLine(bareRuns)));
    return 0;
}
