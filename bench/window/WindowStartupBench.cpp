// Times the start of the Sorvi executable, from the process start to the first frame the
// window draws, offscreen with a fresh temporary home each run. Prints every run, the median
// and whether it meets the target of 1 s. Usage: bench_window_startup [runs, default 10]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/testing/TempDir.h"

namespace {

// One start: milliseconds from spawning to the "first-frame" line, or -1 when none came.
double startupMilliseconds() {
    const sorvi::testing::TempDir home("sorvi-bench-window");
    home.makeDir("runtime");
    const QString root = QString::fromStdString(home.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), root);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess sorvi;
    sorvi.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    sorvi.start(QStringLiteral(SORVI_EXECUTABLE), {QStringLiteral("--automation")});
    double elapsed = -1;
    QByteArray output;
    while (sorvi.waitForReadyRead(20000)) {
        output += sorvi.readAllStandardOutput();
        if (output.contains("first-frame ")) {
            elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    sorvi.write("quit\n");
    if (!sorvi.waitForFinished(10000)) {
        sorvi.kill();
        sorvi.waitForFinished();
    }
    return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double ms = startupMilliseconds();
        if (ms < 0) {
            std::fprintf(stderr, "run %d: no first frame\n", i + 1);
            return 1;
        }
        std::printf("run %2d: %7.1f ms\n", i + 1, ms);
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    const double median = times.size() % 2 == 1 ? times[times.size() / 2]
                                                 : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
    std::printf("median start-up to first frame: %.1f ms over %d runs (target < 1000 ms: %s)\n", median, runs,
                median < 1000 ? "met" : "NOT met");
    return 0;
}
