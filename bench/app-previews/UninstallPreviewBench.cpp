// The uninstall scan in process on a generated home: full scan, a cached repeat, and the
// leftover matching alone, beside `find` listing the same Library folders (the floor any scan
// that looks at every item must pay). Run: build/bench/app-previews/bench_uninstall_preview
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/GoogleBenchmarkMain.h"
#include "core/app-previews/LeftoverMatchIndex.h"
#include "core/app-previews/UninstallPreview.h"
#include "platform/CommandRunner.h"
#include "platform/PropertyList.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace sorvi;

// Each app gets an item in five Library folders, so 300 apps leave 1,500 items that match one; the
// orphans add 1,000 that match none, all in Caches.
constexpr int kApps = 300;
constexpr int kOrphans = 1000;

// A generated home with its apps, the scan setup that points at it, and the same apps as a ready
// candidate list, so that matching can be timed without a scan to find them first.
struct BenchHome {
    testing::TempDir dir{"sorvi-bench-uninstall"};
    apppreviews::UninstallScanSetup setup;
    std::vector<apppreviews::UninstallApplicationCandidate> candidates;

    BenchHome() {
        for (int i = 0; i < kApps; ++i) {
            // Forty vendors share the 300 apps, seven or eight each, so many identifiers have the
            // same beginning: app 45 is com.vendor5.app45, beside com.vendor5.app5.
            const std::string id = "com.vendor" + std::to_string(i % 40) + ".app" + std::to_string(i);
            platform::PropertyListValue plist = platform::PropertyListValue::dictionary();
            plist.addMember("CFBundleIdentifier", platform::PropertyListValue::string(id));
            plist.addMember("CFBundleName", platform::PropertyListValue::string("App " + std::to_string(i)));
            const std::string bundle = "Applications/App" + std::to_string(i) + ".app";
            dir.writeFile(bundle + "/Contents/Info.plist",
                          serializePropertyList(plist, platform::PropertyListFormat::Binary).value());
            dir.writeFile(bundle + "/Contents/MacOS/bin", std::string(4096, 'x'));
            for (const char* folder : {"Caches/", "Application Support/", "Preferences/", "Logs/", "HTTPStorages/"}) {
                // Only "Preferences/" begins with P, so there the item is a file such as
                // com.vendor5.app45.plist; in the other four folders it is a folder named after
                // the identifier, holding one small file.
                dir.writeFile("home/Library/" + std::string(folder) + id + (folder[0] == 'P' ? ".plist" : "/f"), "x");
            }
            candidates.push_back({dir / bundle, dir / "Applications", "App " + std::to_string(i), id, std::nullopt});
        }
        for (int i = 0; i < kOrphans; ++i) dir.writeFile("home/Library/Caches/org.gone" + std::to_string(i) + ".tool/f", "x");
        // The home and the applications folder are both set to the generated tree, and the system
        // folders are left empty, so the results do not depend on the apps installed on the
        // machine.
        setup.layout = apppreviews::UninstallHomeLayout::designed(dir / "home");
        setup.currentUserHome = dir / "home";
        setup.applicationsFolder = dir / "Applications";
        setup.systemApplicationFolders = {};
        // Answers at once with no sizes, which keeps the work of a real batch sizer out of the
        // timings.
        setup.batchSizer = [](const auto&, const auto&, const auto&) { return std::nullopt; };
    }
};

// Built on the first call and then shared by the benchmarks of this run. They call it before their
// timed loop, so writing the thousands of files is not part of a result; they must leave the tree
// unchanged for one another.
BenchHome& benchHome() {
    static BenchHome home;
    return home;
}

// Passes false where the cached repeat passes true, so each iteration pays for a full scan.
void BM_UninstallScan(benchmark::State& state) {
    auto& home = benchHome();
    for (auto _ : state) benchmark::DoNotOptimize(apppreviews::LocalUninstallPreview::snapshot(home.setup, false, nullptr, {}));
}

void BM_UninstallCachedRepeat(benchmark::State& state) {
    auto& home = benchHome();
    // The cache outlives a single benchmark, so it is emptied first and then filled by one untimed
    // call. Without that call the first iteration would include a whole scan.
    apppreviews::LocalUninstallPreview::invalidateCache();
    (void)apppreviews::LocalUninstallPreview::snapshot(home.setup, true, nullptr, {});
    for (auto _ : state) benchmark::DoNotOptimize(apppreviews::LocalUninstallPreview::snapshot(home.setup, true, nullptr, {}));
}

void BM_LeftoverMatching(benchmark::State& state) {
    auto& home = benchHome();
    for (auto _ : state) {
        benchmark::DoNotOptimize(apppreviews::LeftoverMatchIndex::build(home.candidates, home.setup.layout));
    }
}

// Peer: find listing the same Library folders two levels deep.
void BM_FindListsLibrary(benchmark::State& state) {
    auto& home = benchHome();
    // Each iteration starts a new find process, so its start-up is part of the time. Compare the
    // wall time: the benchmark's processor time does not count the child.
    platform::LinuxCommandRunner runner;
    platform::CommandRequest request;
    request.program = "find";
    request.arguments = {home.dir / "home/Library", "-maxdepth", "3"};
    for (auto _ : state) benchmark::DoNotOptimize(runner.run(request));
}

}  // namespace

// Cases run in the order they are registered here, unless a filter leaves some out. The cached
// repeat is printed in microseconds and the others in milliseconds, so divide it by 1,000 before
// setting them side by side.
int runUninstallPreviewBench(int argc, char** argv) {
    benchmark::RegisterBenchmark("BM_UninstallScan", BM_UninstallScan)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_UninstallCachedRepeat", BM_UninstallCachedRepeat)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_LeftoverMatching", BM_LeftoverMatching)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FindListsLibrary", BM_FindListsLibrary)->Unit(benchmark::kMillisecond);
    return sorvi::bench::runRegisteredBenchmarks(argc, argv);
}
