// Times the start of the Sorvi executable, from the process start to the first frame the
// window draws, on a virtual X display (Xvfb) in a temporary home with every built-in feature
// installed. Two series: warm starts (one home whose compiled QML cache an unmeasured first start
// filled, as on every start after the first) against the target of 1 s, and cold starts (a fresh
// home each run, as on the very first start) for information. Without Xvfb it stops with an error.
// Usage: bench_window_startup [runs per series, default 10] [--sorvi <executable>] (another
// build's Sorvi in place of this one's) [--before <executable>] (a paired run: the earlier build's
// Sorvi and this one's started in turn, run after run, each in its own home, so both series see
// the same load; the medians and their ratio are printed with the load average)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/testing/VirtualDisplay.h"
#include "bench/window/BenchHome.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/TempDir.h"
#include "bench/BenchTiming.h"

namespace {

QString s_display;

using sorvi::bench::loadAverage;

// The processor time (user and system, all its threads) process `pid` has used so far, in
// milliseconds, or -1 when it cannot be read.
double processorMilliseconds(qint64 pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Fields after the command name (which may hold spaces), from its closing parenthesis:
    // state is field 3, utime field 14 and stime field 15.
    const auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double user = 0, system = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14) user = std::atof(field.c_str());
        if (number == 15) system = std::atof(field.c_str());
    }
    return (user + system) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Start {
    double milliseconds = -1;  // spawning to the "first-frame" line; -1 when none came
    double processor = -1;     // the process's processor time by then
};

// One start of `executable` in `home`.
Start startup(const QString& executable, const sorvi::testing::TempDir& home) {
    const QString root = QString::fromStdString(home.path());
    QProcessEnvironment environment = benchHomeEnvironment(root);
    environment.insert(QStringLiteral("DISPLAY"), s_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    QProcess sorvi;
    sorvi.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    sorvi.start(executable, {QStringLiteral("--automation")});
    Start measured;
    QByteArray output;
    while (sorvi.waitForReadyRead(20000)) {
        output += sorvi.readAllStandardOutput();
        if (output.contains("first-frame ")) {
            measured.milliseconds = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            measured.processor = processorMilliseconds(sorvi.processId());
            break;
        }
    }
    sorvi.write("quit\n");
    if (!sorvi.waitForFinished(10000)) {
        sorvi.kill();
        sorvi.waitForFinished();
    }
    return measured;
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times.size() % 2 == 1 ? times[times.size() / 2]
                                 : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
}

// The builds measured in turn: one alone, or the earlier build and this one for a paired run.
struct Build {
    const char* label;
    QString executable;
    std::unique_ptr<sorvi::testing::TempDir> warmHome;
    std::vector<double> warm;
    std::vector<double> cold;
    std::vector<double> warmProcessor;
    std::vector<double> coldProcessor;
};

// One start of `build` in `home`, printed; false when it drew no frame.
bool measure(Build& build, const char* series, int run, const sorvi::testing::TempDir& home,
             std::vector<double>& times, std::vector<double>& processor) {
    const Start start = startup(build.executable, home);
    if (start.milliseconds < 0) {
        std::fprintf(stderr, "%s %s run %d: no first frame\n", build.label, series, run);
        return false;
    }
    std::printf("%-6s %s run %2d: %7.1f ms (processor %6.1f ms)\n", build.label, series, run, start.milliseconds,
                start.processor);
    std::fflush(stdout);
    times.push_back(start.milliseconds);
    processor.push_back(start.processor);
    return true;
}

}  // namespace

int runWindowStartupBench(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 10;
    QString executable = QString::fromStdString(sorvi::testing::buildPath(SORVI_EXECUTABLE));
    QString before;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--sorvi" && i + 1 < argc) {
            executable = QString::fromLocal8Bit(argv[++i]);
        } else if (std::string(argv[i]) == "--before" && i + 1 < argc) {
            before = QString::fromLocal8Bit(argv[++i]);
        } else {
            runs = std::max(1, std::atoi(argv[i]));
        }
    }
    const sorvi::testing::VirtualDisplay display(1920, 1080);
    if (display.name().isEmpty()) {
        std::fprintf(stderr, "no virtual X display: %s\n", qPrintable(display.problem()));
        return 1;
    }
    s_display = display.name();

    std::vector<Build> builds;
    if (!before.isEmpty()) builds.push_back(Build{"before", before, nullptr, {}, {}, {}, {}});
    builds.push_back(Build{before.isEmpty() ? "" : "after", executable, nullptr, {}, {}, {}, {}});
    for (const Build& build : builds) {
        std::printf("%s%s%s on the virtual display %s, every feature installed\n", build.label,
                    before.isEmpty() ? "" : ": ", qPrintable(build.executable), qPrintable(s_display));
    }
    const std::string loadAtStart = loadAverage();
    std::printf("load average at the start: %s\n", loadAtStart.c_str());

    for (Build& build : builds) {
        build.warmHome = std::make_unique<sorvi::testing::TempDir>("sorvi-bench-window");
        writeEveryFeatureInstalled(*build.warmHome);
        if (startup(build.executable, *build.warmHome).milliseconds < 0) {  // fills the compiled QML cache; not measured
            std::fprintf(stderr, "%s: the priming start drew no frame\n", build.label);
            return 1;
        }
    }
    // Warm starts, then cold starts (a fresh home each), the builds in turn within each run.
    for (int i = 1; i <= runs; ++i) {
        for (Build& build : builds) {
            if (!measure(build, "warm", i, *build.warmHome, build.warm, build.warmProcessor)) return 1;
        }
    }
    for (int i = 1; i <= runs; ++i) {
        for (Build& build : builds) {
            const sorvi::testing::TempDir coldHome("sorvi-bench-window");
            writeEveryFeatureInstalled(coldHome);
            if (!measure(build, "cold", i, coldHome, build.cold, build.coldProcessor)) return 1;
        }
    }
    std::printf("load average at the end: %s\n", loadAverage().c_str());

    for (const Build& build : builds) {
        const double warmMedian = median(build.warm);
        std::printf("%s%smedian start-up to first frame, warm: %.1f ms over %d runs (target < 1000 ms: %s)\n",
                    build.label, before.isEmpty() ? "" : ": ", warmMedian, runs, warmMedian < 1000 ? "met" : "NOT met");
        std::printf("%s%smedian start-up to first frame, cold (first start in a new home): %.1f ms\n", build.label,
                    before.isEmpty() ? "" : ": ", median(build.cold));
        std::printf("%s%smedian processor time to the first frame: warm %.1f ms, cold %.1f ms\n", build.label,
                    before.isEmpty() ? "" : ": ", median(build.warmProcessor), median(build.coldProcessor));
    }
    if (builds.size() == 2) {
        std::printf("after / before: warm %.2f, cold %.2f; processor time warm %.2f, cold %.2f\n",
                    median(builds[1].warm) / median(builds[0].warm), median(builds[1].cold) / median(builds[0].cold),
                    median(builds[1].warmProcessor) / median(builds[0].warmProcessor),
                    median(builds[1].coldProcessor) / median(builds[0].coldProcessor));
    }
    return 0;
}
