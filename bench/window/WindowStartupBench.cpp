// Times the start of the Sorvi executable, from the process start to the first frame the
// window draws, on a virtual X display (Xvfb) in a temporary home with every built-in feature
// installed. Two series: warm starts (one home whose compiled QML cache an unmeasured first start
// filled, as on every start after the first) against the target of 1 s, and cold starts (a fresh
// home each run, as on the very first start) for information. Without Xvfb it stops with an error.
// Usage: bench_window_startup [runs per series, default 10] [--sorvi <executable>] (another
// build's Sorvi, for a run paired with this one's)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/window/BenchDisplay.h"
#include "bench/window/BenchHome.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/TempDir.h"

namespace {

QString s_display;
QString s_executable;

// One start in `home`: milliseconds from spawning to the "first-frame" line, or -1 when none came.
double startupMilliseconds(const sorvi::testing::TempDir& home) {
    const QString root = QString::fromStdString(home.path());
    QProcessEnvironment environment = benchHomeEnvironment(root);
    environment.insert(QStringLiteral("DISPLAY"), s_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    QProcess sorvi;
    sorvi.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    sorvi.start(s_executable, {QStringLiteral("--automation")});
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
    int runs = 10;
    s_executable = QString::fromStdString(sorvi::testing::buildPath(SORVI_EXECUTABLE));
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--sorvi" && i + 1 < argc) {
            s_executable = QString::fromLocal8Bit(argv[++i]);
        } else {
            runs = std::max(1, std::atoi(argv[i]));
        }
    }
    const BenchDisplay display;
    if (display.name().isEmpty()) {
        std::fprintf(stderr, "no virtual X display: %s\n", qPrintable(display.problem()));
        return 1;
    }
    s_display = display.name();
    std::printf("%s on the virtual display %s, every feature installed\n", qPrintable(s_executable),
                qPrintable(s_display));

    const sorvi::testing::TempDir warmHome("sorvi-bench-window");
    writeEveryFeatureInstalled(warmHome);
    if (startupMilliseconds(warmHome) < 0) {  // fills the compiled QML cache; not measured
        std::fprintf(stderr, "the priming start drew no frame\n");
        return 1;
    }
    const auto warm = series("warm", runs, [&warmHome]() -> const sorvi::testing::TempDir& { return warmHome; });
    std::unique_ptr<sorvi::testing::TempDir> coldHome;
    const auto cold = series("cold", runs, [&coldHome]() -> const sorvi::testing::TempDir& {
        coldHome = std::make_unique<sorvi::testing::TempDir>("sorvi-bench-window");
        writeEveryFeatureInstalled(*coldHome);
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
