// What the application model's live status costs: one whole refresh as the overview's live
// loop runs it (an engine job, the busiest rows with their start times, the home volume's
// free bytes, the low-space decision and the published picture), and the live loop itself
// (one refresh every 3 seconds) as a share of one core, beside `top -bn1`. Runs in a
// temporary home with its own settings file. Usage: bench_appmodel [loop seconds, default 30]
// [single refreshes, default 20]
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "app/model/models/AppModel.h"
#include "app/model/models/LiveServices.h"
#include "platform/CommandRunner.h"
#include "platform/Settings.h"
#include "platform/testing/TempDir.h"

namespace {

using sorvi::bench::cpuSeconds;

double topCpuPerRun(int runs) {
    sorvi::platform::LinuxCommandRunner runner;
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    for (int i = 0; i < runs; ++i) {
        sorvi::platform::CommandRequest request;
        request.program = "/usr/bin/top";
        request.arguments = {"-bn1"};
        request.environment = std::vector<std::string>{"LC_ALL=C", "COLUMNS=512", "TERM=dumb"};
        auto outcome = runner.run(request);
        if (!outcome || !outcome->succeeded()) std::fputs("top failed\n", stderr);
    }
    return (cpuSeconds(RUSAGE_CHILDREN) - before) / runs;
}

}  // namespace

int runAppModelBench(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int loopSeconds = argc > 1 ? std::max(6, std::atoi(argv[1])) : 30;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;

    sorvi::testing::TempDir home("sorvi-bench-appmodel");
    sorvi::appmodel::LiveServiceOptions options;
    options.defaults = std::make_shared<sorvi::platform::FileSettingsStore>(home / "config/Sorvi/settings.json");
    options.homePath = home.path();
    options.dataHome = home / "data";
    options.cleanupHistoryPath = home / "data/Sorvi/cleanup-history.json";
    options.storageHistoryPath = home / "data/Sorvi/storage-history.json";
    options.updateInstaller.temporaryFolder = home / "tmp";
    options.updateInstaller.installationPath = home / "app";
    (void)options.defaults->setValue("lowSpaceAlertsEnabled", true);
    sorvi::appmodel::AppModel model(sorvi::appmodel::makeLiveServices(options));

    const auto refreshOnce = [&] {
        QEventLoop loop;
        model.status()->refreshSystemStatus(false, [&] { loop.quit(); });
        loop.exec();
    };
    refreshOnce();  // the first picture and the once-per-process facts

    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < runs; ++i) refreshOnce();
    const double ours = (cpuSeconds(RUSAGE_SELF) - cpuBefore) / runs;
    const double oursWall = static_cast<double>(wall.elapsed()) / 1e3 / runs;
    const double top = topCpuPerRun(runs);

    std::printf("one model refresh, mean of %d (processor time of every thread):\n", runs);
    std::printf("  sorvi model refresh   %8.2f ms cpu  %8.2f ms wall\n", ours * 1e3, oursWall * 1e3);
    std::printf("  top -bn1              %8.2f ms cpu\n", top * 1e3);
    std::printf("  ratio cpu sorvi/top   %8.2f\n", top > 0 ? ours / top : 0.0);

    const double loopCpuBefore = cpuSeconds(RUSAGE_SELF);
    int reports = 0;
    QObject::connect(model.status(), &sorvi::appmodel::AppStatus::statusReportChanged, [&] { ++reports; });
    QElapsedTimer loopWall;
    loopWall.start();
    model.status()->runLiveStatus();
    QTimer::singleShot(loopSeconds * 1000, &app, [&] {
        model.status()->cancelLiveStatus();
        app.quit();
    });
    app.exec();
    const double seconds = static_cast<double>(loopWall.elapsed()) / 1e3;
    const double cpu = cpuSeconds(RUSAGE_SELF) - loopCpuBefore;
    std::printf("live loop over %.0f s (%d pictures, one refresh per 3 s):\n", seconds, reports);
    std::printf("  %.3f %% of one core on average (target: under 1 %%)\n", cpu / seconds * 100.0);
    std::printf("  processor time per refresh %.2f ms, ratio sorvi/top %.2f\n", reports > 0 ? cpu / reports * 1e3 : 0.0,
                reports > 0 && top > 0 ? cpu / reports / top : 0.0);
    return 0;
}
