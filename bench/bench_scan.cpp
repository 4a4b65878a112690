// Time of a scan against a stand-in for Avahi with the real daemon's habits
// (AllForNow 1 s after a browser is made, an unresolvable service failing
// after 5 s): a home network where many names outlived their addresses, and
// one where a computer announces hundreds of adb services. Prints one line
// per figure.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

#include "support/FakeAvahi.h"
#include "tvlink/NetworkBrowser.h"

using namespace TestSupport;
using A = FoundTvs::Announcement;

namespace {

// The median time of `rounds` scans, or -1 when one of them missed the TV.
double medianScanMs(const QList<A> &announced, int rounds)
{
    FakeAvahi avahi(announced);
    if (!avahi.running())
        return -1;
    QList<double> took;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        const auto found = QCoro::waitFor(NetworkBrowser::browse());
        took.append(double(clock.elapsed()));
        const QList<FoundTvs::Tv> tvs = found ? FoundTvs::among(*found) : QList<FoundTvs::Tv>();
        if (tvs.isEmpty() || tvs.first().name != QStringLiteral("客厅电视"))
            return -1;
    }
    std::sort(took.begin(), took.end());
    return took.at(took.size() / 2);
}

}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    FoundTvs::loopbackForTests() = true;
    const A tv{QStringLiteral("_androidtvremote2._tcp"), QStringLiteral("客厅电视"), QStringLiteral("127.0.0.1"), 6466, {}};
    const double limit = double(NetworkBrowser::scanLimit().count());
    constexpr int rounds = 5;

    QList<A> gone;
    for (int i = 0; i < 64; ++i)
        gone.append(FakeAvahi::addressGone(QStringLiteral("_googlecast._tcp"), QStringLiteral("Chromecast-%1").arg(i)));
    gone.append(tv);
    const double unresolvable = medianScanMs(gone, rounds);

    QList<A> flood;
    for (int i = 0; i < 200; ++i)
        flood.append({QStringLiteral("_adb._tcp"), QStringLiteral("emulator-%1").arg(i), QStringLiteral("127.0.0.9"),
                      quint16(20000 + i), {}});
    flood.append(tv);
    const double crowded = medianScanMs(flood, rounds);
    if (unresolvable < 0 || crowded < 0) {
        std::fprintf(stderr, "a scan did not find the TV\n");
        return 1;
    }
    std::printf("scan, 64 unresolvable services + 1 TV: %.0f ms (median of %d; target <= %.0f)\n", unresolvable, rounds, limit);
    std::printf("scan, 200 adb services of one address + 1 TV: %.0f ms (median of %d; target <= %.0f)\n", crowded, rounds, limit);
    return 0;
}
