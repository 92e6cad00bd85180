// What the Notch Overview costs.
// - One refresh as the plugin's 30-second loop causes it: the status record (without the process
//   list), the overview snapshot, the tray content and the icon drawn at 22 and 32 pixels; beside
//   `top -bn1`, which reads comparable figures (load, processor, memory). Each run does one of
//   ours and one of top's in turn (paired), and the ratio of processor time per run is printed.
// - --idle [seconds, default 600]: the Sorvi executable in a temporary home on the offscreen
//   platform, left alone, once with only this plugin installed and once with nothing installed
//   (both on the overview page, which has its own live loop); its processor time over that span
//   (from /proc/<pid>/stat) as a share of one processor, and the difference.
// Usage: bench_notch_overview [refreshes, default 20] | bench_notch_overview --idle [seconds]
#include <sys/resource.h>

#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "bench/BenchTiming.h"
#include "core/system-status/LocalSystemStatus.h"
#include "platform/CommandRunner.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/TempDir.h"
#include "plugins/notch-overview/NotchTrayContent.h"
#include "plugins/notch-overview/OverviewSnapshot.h"
#include "plugins/notch-overview/desktop/TrayIconPainter.h"

namespace {

using Clock = std::chrono::steady_clock;

using sorvi::bench::cpuSeconds;

// utime + stime of a process, in seconds.
double processCpu(qint64 pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double utime = 0;
    double stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) utime = std::stod(field);
        if (index == 15) {
            stime = std::stod(field);
            break;
        }
    }
    return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The processor seconds Sorvi used over `seconds`, with `installed` (a JSON array's members).
double idleRun(int seconds, const std::string& installed) {
    sorvi::testing::TempDir root("sorvi-notch-idle");
    root.writeFile("home/.config/Sorvi/settings.json",
                   "{\"format\": \"sorvi-settings\", \"version\": 1, \"values\": {\"plugins.installed\": {\"array\": [" +
                       installed + "]}, \"plugins.onboardingVersion\": {\"int\": 3}}}\n");
    root.makeDir("runtime");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(root / "home"));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(root / "home/.config"));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(root / "runtime"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QT_QUICK_BACKEND", "software");
    QProcess sorvi;
    sorvi.setProcessEnvironment(environment);
    sorvi.start(QString::fromStdString(sorvi::testing::buildPath(SORVI_EXECUTABLE)), {});
    if (!sorvi.waitForStarted(10000)) {
        std::fputs("Sorvi did not start\n", stderr);
        return -1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(10));  // past the start-up work
    const double before = processCpu(sorvi.processId());
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double used = processCpu(sorvi.processId()) - before;
    sorvi.kill();
    sorvi.waitForFinished(10000);
    return used;
}

int idle(int seconds) {
    const double with = idleRun(seconds, "{\"string\": \"notchOverview\"}");
    const double without = idleRun(seconds, "");
    if (with < 0 || without < 0) return 1;
    std::printf("idle %d s with the plugin: %.3f s of processor time, %.3f %% of one processor\n", seconds, with,
                with / seconds * 100.0);
    std::printf("idle %d s without plugins: %.3f s, %.3f %%; the plugin's share: %.3f %%\n", seconds, without,
                without / seconds * 100.0, (with - without) / seconds * 100.0);
    return 0;
}

}  // namespace

int runNotchOverviewBench(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args.front() == "--idle") return idle(args.size() > 1 ? std::stoi(args[1]) : 600);
    const int runs = args.empty() ? 20 : std::max(1, std::stoi(args.front()));

    sorvi::testing::TempDir home("sorvi-notch-bench");
    auto status = sorvi::status::LocalSystemStatus::forThisMachine(home.path(), sorvi::scan::AppResolvedLanguage::English);
    (void)status->snapshot(std::nullopt);  // the once-per-process facts
    sorvi::platform::LinuxCommandRunner runner;

    double ours = 0;
    double oursWall = 0;
    double top = 0;
    double topWall = 0;
    int drawn = 0;
    for (int i = 0; i < runs; ++i) {
        const double cpuBefore = cpuSeconds(RUSAGE_SELF);
        auto start = Clock::now();
        const auto report = status->snapshot(std::nullopt);
        const auto snapshot = sorvi::notch::OverviewSnapshot::from(&report, false, home.path());
        const auto content = sorvi::notch::NotchTrayContent::of(snapshot, sorvi::notch::OverviewNotchMetric::Health,
                                                                sorvi::notch::OverviewNotchMetric::Available,
                                                                sorvi::scan::AppResolvedLanguage::English);
        for (const int size : {22, 32})
            drawn += sorvi::notch::drawTrayIcon(content, size, sorvi::notch::TrayIconVariant::Dark).width();
        oursWall += std::chrono::duration<double>(Clock::now() - start).count();
        ours += cpuSeconds(RUSAGE_SELF) - cpuBefore;

        const double childBefore = cpuSeconds(RUSAGE_CHILDREN);
        start = Clock::now();
        sorvi::platform::CommandRequest request;
        request.program = "/usr/bin/top";
        request.arguments = {"-bn1"};
        request.environment = std::vector<std::string>{"LC_ALL=C", "COLUMNS=512", "TERM=dumb"};
        auto outcome = runner.run(request);
        if (!outcome || !outcome->succeeded()) std::fputs("top failed\n", stderr);
        topWall += std::chrono::duration<double>(Clock::now() - start).count();
        top += cpuSeconds(RUSAGE_CHILDREN) - childBefore;
    }
    std::printf("%d paired runs (%d icon pixels drawn)\n", runs, drawn);
    std::printf("notch refresh: %.2f ms processor, %.1f ms wall per run\n", ours / runs * 1e3, oursWall / runs * 1e3);
    std::printf("top -bn1:      %.2f ms processor, %.1f ms wall per run\n", top / runs * 1e3, topWall / runs * 1e3);
    std::printf("ratio (notch / top), processor: %.2f\n", top > 0 ? ours / top : 0.0);
    return 0;
}
