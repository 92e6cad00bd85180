// Measures what one live refresh of the overview costs on the main thread: building every
// status card from a full report, and updating the process list model from a 3,000-process
// listing (some figures changed, a few processes ended and started, so rows are changed,
// moved, removed and inserted). Target: the model's update under 2 ms per refresh.
// Usage: bench_overview [refreshes, default 300]
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/overview/models/ProcessListModel.h"
#if SORVI_BENCH_PAGE_MODEL
#include "app/overview/page/OverviewPageModel.h"
#endif
#include "app/overview/rules/HeroCard.h"
#include "app/overview/rules/Sparkline.h"
#include "app/overview/rules/StatusCards.h"

namespace {

using Clock = std::chrono::steady_clock;
using sorvi::status::SystemReport;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Processor time of this thread, which a loaded machine's preemption does not inflate.
double threadCpuMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Summary {
    double mean = 0;
    double median = 0;
    double p99 = 0;
    double max = 0;
};

Summary summarise(std::vector<double> samples) {
    Summary s;
    if (samples.empty()) return s;
    std::sort(samples.begin(), samples.end());
    for (double v : samples) s.mean += v;
    s.mean /= static_cast<double>(samples.size());
    s.median = samples[samples.size() / 2];
    s.p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    s.max = samples.back();
    return s;
}

void print(const char* what, const Summary& s) {
    std::printf("%-44s mean %.3f ms  median %.3f ms  p99 %.3f ms  max %.3f ms\n", what, s.mean, s.median, s.p99, s.max);
}

std::vector<SystemReport::ProcessInfo> listing(std::mt19937& random, std::int64_t& nextPid, std::size_t count) {
    std::vector<SystemReport::ProcessInfo> rows;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t pid = nextPid++;
        // Most processes idle, as on a real machine; a few busy ones.
        const double cpu = random() % 10 == 0 ? static_cast<double>(random() % 4000) / 10 : 0.0;
        rows.push_back({.pid = pid, .ppid = 1, .name = "process-" + std::to_string(pid),
                        .command = "/usr/bin/process-" + std::to_string(pid), .cpu = cpu,
                        .memory = static_cast<double>(random() % 1000) / 100});
    }
    return rows;
}

SystemReport fullReport(const std::vector<SystemReport::ProcessInfo>& processes) {
    SystemReport report;
    report.host = "bench";
    report.healthScore = 70;
    report.uptime = "5 days";
    report.procs = static_cast<std::int64_t>(processes.size());
    report.hardware = SystemReport::Hardware{"Workstation", "Threadripper", "128.0 GB", "4 TB", "Debian 12", {}};
    report.cpu = SystemReport::CPU{.usage = 42, .perCore = std::vector<double>(64, 33.3), .load1 = 3, .load5 = 2,
                                   .load15 = 1, .logicalCPU = 64};
    report.gpu = {{.name = "GPU", .usage = 20, .memoryUsed = 4096, .memoryTotal = 24576, .coreCount = 128}};
    report.memory = SystemReport::Memory{137438953472, 68719476736, 50, 1073741824, 8589934592, 4294967296, "normal"};
    std::vector<SystemReport::Disk> disks;
    for (int i = 0; i < 12; ++i) {
        disks.push_back({.name = "disk" + std::to_string(i), .mount = "/mnt/" + std::to_string(i), .device = "/dev/sd" + std::to_string(i),
                         .total = 4000000000000, .used = 1000000000000 * (i % 4), .usedPercent = 25.0 * (i % 4),
                         .fstype = "ext4", .external = i % 3 == 0});
    }
    report.disks = disks;
    report.diskIO = SystemReport::DiskIO{12.5, 3.25};
    report.diskIOHistory = SystemReport::DiskIOHistory{std::vector<double>(120, 1.5), std::vector<double>(120, 0.5)};
    std::vector<SystemReport::Network> links(8, SystemReport::Network{.name = "eth", .rxRateMBs = 1.5, .txRateMBs = 0.5, .ip = "10.0.0.1"});
    report.network = links;
    report.networkHistory = SystemReport::NetworkHistory{std::vector<double>(120, 2.0), std::vector<double>(120, 0.75)};
    report.proxy = SystemReport::Proxy{true, "HTTP", "proxy:3128"};
    report.batteries = {{.percent = 80, .charging = true, .status = "Charging", .timeLeft = "1:20", .health = "Good",
                         .cycleCount = 100, .capacity = 95}};
    report.thermal = SystemReport::Thermal{.gpuTemp = 60, .batteryTemp = 30, .fanSpeed = 2000, .systemPower = 30,
                                           .adapterPower = 65, .batteryPower = 20};
    report.topProcesses = processes;
    return report;
}

}  // namespace

int runOverviewBench(int argc, char** argv) {
    const int refreshes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    constexpr std::size_t processCount = 3000;
    std::mt19937 random(20261214);
    std::int64_t nextPid = 1000;
    auto processes = listing(random, nextPid, processCount);

    // Cards: every builder, the hero card and both sparklines' geometry, for one full report.
    const SystemReport report = fullReport(processes);
    std::vector<double> cardSamples;
    std::size_t sink = 0;
    for (int i = 0; i < refreshes; ++i) {
        const auto start = Clock::now();
        const auto cards = sorvi::overview::StatusCards::allCards(report, {}, sorvi::overview::Language::English);
        const auto hero = sorvi::overview::HeroCard::from(report, true, sorvi::overview::Language::English);
        const double peak = sorvi::overview::Sparkline::sharedPeak(report.networkHistory->rxHistory.value(),
                                                                   report.networkHistory->txHistory.value(), 0, 0);
        const auto points = sorvi::overview::Sparkline::points(
            sorvi::overview::Sparkline::visibleValues(report.networkHistory->rxHistory.value()), 240, 46, peak);
        cardSamples.push_back(millisecondsSince(start));
        sink += cards.size() + hero.hostSummary.size() + points.size();
    }

    sorvi::overview::ProcessListModel model(nullptr);
    auto start = Clock::now();
    model.update(processes);
    const double firstFill = millisecondsSince(start);

    // Live refreshes: a quarter of the figures change, about 1% of processes end and as many start.
    std::vector<double> updateSamples;
    std::vector<double> updateCpuSamples;
    for (int i = 0; i < refreshes; ++i) {
        for (auto& p : processes) {
            if (random() % 4 == 0) p.cpu = random() % 10 == 0 ? static_cast<double>(random() % 4000) / 10 : 0.0;
        }
        for (int k = 0; k < 30; ++k) processes.erase(processes.begin() + static_cast<long>(random() % processes.size()));
        auto born = listing(random, nextPid, 30);
        processes.insert(processes.end(), born.begin(), born.end());
        // The live loop hands over a fresh listing each time; its copy is not the model's cost.
        auto handedOver = processes;
        const double cpuStart = threadCpuMilliseconds();
        start = Clock::now();
        model.update(std::move(handedOver));
        updateSamples.push_back(millisecondsSince(start));
        updateCpuSamples.push_back(threadCpuMilliseconds() - cpuStart);
    }

    // Worst case: every figure new, as after a long pause.
    std::vector<double> shuffleSamples;
    for (int i = 0; i < std::max(1, refreshes / 10); ++i) {
        for (auto& p : processes) p.cpu = static_cast<double>(random() % 4000) / 10;
        auto handedOver = processes;
        start = Clock::now();
        model.update(std::move(handedOver));
        shuffleSamples.push_back(millisecondsSince(start));
    }

    start = Clock::now();
    model.setSort(sorvi::overview::ProcessListModel::SortKey::Memory);
    const double sortSwitch = millisecondsSince(start);

#if SORVI_BENCH_PAGE_MODEL
    // The page's whole refresh: the report and the listing published together, every card and
    // the hero card turned into the page's values, and the process table diffed.
    sorvi::overview::OverviewPageModel page(nullptr, nullptr);
    page.publish(report, processes, {});
    std::vector<double> pageSamples;
    for (int i = 0; i < refreshes; ++i) {
        for (auto& p : processes) {
            if (random() % 4 == 0) p.cpu = random() % 10 == 0 ? static_cast<double>(random() % 4000) / 10 : 0.0;
        }
        auto handedOver = processes;
        auto reportCopy = report;
        const double cpuStart = threadCpuMilliseconds();
        page.publish(std::move(reportCopy), std::move(handedOver), {});
        pageSamples.push_back(threadCpuMilliseconds() - cpuStart);
        sink += static_cast<std::size_t>(page.cards().size());
    }
#endif

    std::printf("overview refresh cost, %zu processes, %d refreshes\n", processCount, refreshes);
    print("all cards + hero + sparkline (full report)", summarise(cardSamples));
    std::printf("%-44s %.3f ms\n", "process model first fill", firstFill);
    print("process model update (live refresh, wall)", summarise(updateSamples));
    print("process model update (live refresh, cpu)", summarise(updateCpuSamples));
    print("process model update (every figure new)", summarise(shuffleSamples));
    std::printf("%-44s %.3f ms\n", "process model sort switch (cpu -> memory)", sortSwitch);
#if SORVI_BENCH_PAGE_MODEL
    print("page refresh: cards as page values + diff (cpu)", summarise(pageSamples));
#endif
    // The target is judged on the typical refresh (median processor time of the update); the
    // tail is printed beside it, since on a shared machine it follows the machine's load.
    const Summary live = summarise(updateCpuSamples);
    std::printf("target: live update under 2 ms per refresh: %s (cpu median %.3f ms, p99 %.3f ms)\n",
                live.median < 2.0 ? "met" : "NOT met", live.median, live.p99);
    return sink == 0 ? 1 : 0;
}
