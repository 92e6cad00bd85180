// The whole photo scan of a folder beside vipsthumbnail making 512-pixel thumbnails of the same
// files, at one and at six threads, warm cache.
//
//   build/bench/photo-cleanup/bench_photo_scan [rounds] [photos]      (defaults: 3, 300)
//
// The folder of generated 4000 × 3000 JPEGs (bursts of five shots two seconds apart, some
// blurred, plus one file whose header announces 60,000 × 60,000 pixels) is made once under
// $SORVI_BENCH_DIR (default: the temporary folder) and reused; delete it to regenerate. Every
// round runs, in turn, the scan and vipsthumbnail at 1 thread and at 6, each as its own process
// under /usr/bin/time, so start-up and peak memory (maximum resident set) are counted alike.
// Prints the medians, the ratios scan / vipsthumbnail and the peak memory of every run.
//
// The scan's own process: build/bench/photo-cleanup/bench_photo_scan --scan <folder> <threads>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/MultiCall.h"
#include "platform/CommandRunner.h"
#include "platform/TreeWalker.h"
#include "plugin-kit/fakes/FakeTasks.h"
#include "plugins/photo-cleanup/FolderPhotoSource.h"
#include "plugins/photo-cleanup/PhotoScanPipeline.h"
#include "plugins/photo-cleanup/testing/PhotoFixtures.h"

namespace {

using namespace sorvi;
using namespace sorvi::photocleanup;

constexpr int kBurst = 5;

std::string benchFolder(int photos) {
    const char* base = std::getenv("SORVI_BENCH_DIR");
    std::string root = base != nullptr && *base != '\0' ? base : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    return root + "/sorvi-photo-scan-bench-" + std::to_string(photos);
}

std::string photoName(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.jpg", index);
    return name;
}

// Bursts of kBurst variants of one 12-megapixel scene, every seventh burst's last shot blurred.
void generate(const std::string& folder, int photos) {
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        std::perror(folder.c_str());
        std::exit(1);
    }
    const auto names = platform::listDirectoryNames(folder);
    if (names.ok() && static_cast<int>(names.value().size()) == photos + 1) return;
    std::fprintf(stderr, "generating %d photos in %s …\n", photos, folder.c_str());
    QImage scene;
    for (int i = 0; i < photos; ++i) {
        const int burst = i / kBurst;
        const int shot = i % kBurst;
        if (shot == 0) scene = fixtures::makeScene(static_cast<std::uint32_t>(1000 + burst), 4000, 3000);
        QImage photo = shot == 0 ? scene : fixtures::shiftedVariant(scene, 3 * shot, shot);
        if (shot == kBurst - 1 && burst % 7 == 0) photo = fixtures::blurredVariant(photo, 10);
        const std::string path = folder + "/" + photoName(i);
        fixtures::writeImage(path, photo, "jpeg", 88);
        char date[32];
        std::snprintf(date, sizeof date, "2024:05:%02d %02d:%02d:%02d", 1 + burst / 24, burst % 24, 0, 2 * shot);
        fixtures::writeExif(path, {std::string(date), std::nullopt, std::nullopt});
        if (i % 25 == 24) std::fprintf(stderr, "  %d\n", i + 1);
    }
    fixtures::writeJpegAnnouncing(folder + "/IMG_9999.jpg", 60000, 60000);
}

int scanOnly(const std::string& folder, int threads) {
    const FolderPhotoSource source({folder});
    pluginkit::FakeTaskHandle handle(std::nullopt);
    const auto report = PhotoScanPipeline::scanPhotos(source, handle, {static_cast<std::size_t>(threads), {}, std::nullopt});
    if (!report.ok()) return 1;
    std::printf("scanned %lld, %zu groups, %zu blurry\n", static_cast<long long>(report.value().scannedCount),
                report.value().similarGroups.size(), report.value().blurry.size());
    return 0;
}

struct Run {
    double seconds = 0;
    long peakKilobytes = 0;
};

// One program under /usr/bin/time: its wall time and maximum resident set.
Run timed(platform::CommandRunner& runner, const std::string& program, const std::vector<std::string>& arguments,
          const std::vector<std::string>& extraEnvironment) {
    platform::CommandRequest request;
    request.program = "/usr/bin/time";
    request.arguments = {"-f", "%e %M", program};
    request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    request.environment = environment;
    request.timeout = std::chrono::minutes(30);
    const auto outcome = runner.run(request);
    if (!outcome.ok() || !outcome.value().succeeded()) {
        std::fprintf(stderr, "%s failed: %s\n", program.c_str(),
                     outcome.ok() ? outcome.value().standardError.c_str() : outcome.error().describe().c_str());
        std::exit(1);
    }
    const std::string& err = outcome.value().standardError;
    const std::size_t lastLine = err.find_last_of('\n', err.size() >= 2 ? err.size() - 2 : 0);
    Run run;
    if (std::sscanf(err.c_str() + (lastLine == std::string::npos ? 0 : lastLine + 1), "%lf %ld", &run.seconds,
                    &run.peakKilobytes) != 2) {
        std::fprintf(stderr, "cannot read /usr/bin/time's line: %s\n", err.c_str());
        std::exit(1);
    }
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int runPhotoScanBench(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--scan") return scanOnly(argv[2], std::atoi(argv[3]));
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int photos = argc > 2 ? std::max(kBurst, std::atoi(argv[2])) : 300;
    const std::string folder = benchFolder(photos);
    generate(folder, photos);

    std::vector<std::string> files;
    for (int i = 0; i < photos; ++i) files.push_back(folder + "/" + photoName(i));
    const std::string thumbs = folder + "-thumbs";
    ::mkdir(thumbs.c_str(), 0755);
    std::vector<std::string> vipsArguments{"-s", "512", "-o", thumbs + "/%s.jpg"};
    vipsArguments.insert(vipsArguments.end(), files.begin(), files.end());

    platform::LinuxCommandRunner runner;
    // This benchmark's own command, for the scan runs (a link through /proc would name /usr/bin/time).
    const std::vector<std::string> self = sorvi::bench::selfCommand();
    if (self.empty()) return 1;
    std::map<int, std::vector<double>> scanTimes, vipsTimes;
    std::map<int, long> scanPeak, vipsPeak;
    for (int round = 0; round < rounds; ++round) {
        for (const int threads : {1, 6}) {
            const std::string count = std::to_string(threads);
            std::vector<std::string> scanArguments(self.begin() + 1, self.end());
            scanArguments.insert(scanArguments.end(), {"--scan", folder, count});
            const Run scan = timed(runner, self.front(), scanArguments, {});
            const Run vips = timed(runner, "/usr/bin/vipsthumbnail", vipsArguments, {"VIPS_CONCURRENCY=" + count});
            scanTimes[threads].push_back(scan.seconds);
            vipsTimes[threads].push_back(vips.seconds);
            scanPeak[threads] = std::max(scanPeak[threads], scan.peakKilobytes);
            vipsPeak[threads] = std::max(vipsPeak[threads], vips.peakKilobytes);
            std::printf("round %d, %d thread(s): scan %.2f s (%ld MiB), vipsthumbnail %.2f s (%ld MiB)\n", round + 1,
                        threads, scan.seconds, scan.peakKilobytes / 1024, vips.seconds, vips.peakKilobytes / 1024);
        }
    }
    std::printf("\n%d photos of 4000 x 3000, %d rounds, medians:\n", photos, rounds);
    std::printf("| threads | scan | vipsthumbnail -s 512 | scan / vips | scan peak | vips peak |\n|---|---|---|---|---|---|\n");
    for (const int threads : {1, 6}) {
        const double scan = median(scanTimes[threads]);
        const double vips = median(vipsTimes[threads]);
        std::printf("| %d | %.2f s | %.2f s | %.2f | %ld MiB | %ld MiB |\n", threads, scan, vips, scan / vips,
                    scanPeak[threads] / 1024, vipsPeak[threads] / 1024);
    }
    return 0;
}
