// Times the start of the Sorvi executable, from the process start to the first frame the
// window draws, offscreen in a temporary home. Two series: warm starts (one home whose compiled
// QML cache an unmeasured first start filled, as on every start after the first) against the
// target of 1 s, and cold starts (a fresh home each run, as on the very first start) for
// information. Usage: bench_window_startup [runs per series, default 10]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "platform/testing/BuildPath.h"
#include "bench/window/BenchHome.h"
#include "platform/testing/TempDir.h"

namespace {

// One start in `home`: milliseconds from spawning to the "first-frame" line, or -1 when none came.
double startupMilliseconds(const sorvi::testing::TempDir& home) {
    const QString root = QString::fromStdString(home.path());
    QProcessEnvironment environment = benchHomeEnvironment(root);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess sorvi;
    sorvi.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    sorvi.start(QString::fromStdString(sorvi::testing::buildPath(SORVI_EXECUTABLE)), {QStringLiteral("--automation")});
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

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times.size() % 2 == 1 ? times[times.size() / 2]
                                 : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
}

// Runs `runs` starts, each in the home `homeFor` gives; nothing when a start drew no frame.
template <typename HomeFor>
std::optional<std::vector<double>> series(const char* name, int runs, HomeFor homeFor) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double ms = startupMilliseconds(homeFor());
        if (ms < 0) {
            std::fprintf(stderr, "%s run %d: no first frame\n", name, i + 1);
            return std::nullopt;
        }
        std::printf("%s run %2d: %7.1f ms\n", name, i + 1, ms);
        times.push_back(ms);
    }
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    const sorvi::testing::TempDir warmHome("sorvi-bench-window");
    warmHome.makeDir("runtime");
    if (startupMilliseconds(warmHome) < 0) {  // fills the compiled QML cache; not measured
        std::fprintf(stderr, "the priming start drew no frame\n");
        return 1;
    }
    const auto warm = series("warm", runs, [&warmHome]() -> const sorvi::testing::TempDir& { return warmHome; });
    std::unique_ptr<sorvi::testing::TempDir> coldHome;
    const auto cold = series("cold", runs, [&coldHome]() -> const sorvi::testing::TempDir& {
        coldHome = std::make_unique<sorvi::testing::TempDir>("sorvi-bench-window");
        coldHome->makeDir("runtime");
        return *coldHome;
    });
    if (!warm || !cold) {
        return 1;
    }
    const double warmMedian = median(*warm);
    std::printf("median start-up to first frame, warm: %.1f ms over %d runs (target < 1000 ms: %s)\n", warmMedian, runs,
                warmMedian < 1000 ? "met" : "NOT met");
    std::printf("median start-up to first frame, cold (first start in a new home): %.1f ms\n", median(*cold));
    return 0;
}
