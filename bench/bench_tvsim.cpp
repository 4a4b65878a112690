// Speed of the simulated TV through the real adb client: sequential shell
// round trips and push throughput on loopback. Prints one line per figure.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "support/AdbHarness.h"

using namespace TestSupport;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    AdbHarness adb;
    TvSim::SimulatedTv tv;
    if (!tv.start() || !adb.connect(tv)) {
        std::fprintf(stderr, "cannot reach the simulated TV\n");
        return 1;
    }

    constexpr int rounds = 100;
    adb.shell(tv, "true"); // warm up
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < rounds; ++i)
        adb.shell(tv, "settings get global stay_on_while_plugged_in");
    const double perShell = double(clock.elapsed()) / rounds;

    QTemporaryDir dir;
    const QString local = dir.filePath("big.bin");
    constexpr qsizetype size = 200 * 1024 * 1024;
    writeFile(local, QByteArray(size, 'm'));
    clock.restart();
    const CmdResult push = adb.run({"-s", tv.serial(), "push", local, "/sdcard/big.bin"}, 120);
    const double seconds = clock.elapsed() / 1000.0;
    if (push.code != 0 || tv.state().files.value("/sdcard/big.bin").size() != size) {
        std::fprintf(stderr, "push failed: %s\n", qPrintable(push.text()));
        return 1;
    }
    std::printf("adb shell round trip: %.1f ms (sequential, %d rounds)\n", perShell, rounds);
    std::printf("adb push: %.1f MB/s (%lld MB in %.2f s)\n", size / 1e6 / seconds, (long long)(size / 1000000), seconds);
    return 0;
}
