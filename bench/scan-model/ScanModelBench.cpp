// Throughput of the scan item accounting and of the scan item JSON codec on large lists:
// the accounting must stay linear (hash tables keyed by path and by object), so the time per
// item should not grow with the list length.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/GoogleBenchmarkMain.h"
#include "core/scan-model/CapacitySummary.h"
#include "core/scan-model/ScanItemAccounting.h"
#include "core/scan-model/ScanItemJson.h"

namespace {

using namespace sorvi::scan;

// Every tenth item repeats an earlier path, every seventh is a second hard link to an
// earlier file, and every thirteenth has no identity.
std::vector<ScanItem> makeItems(std::int64_t count) {
    std::vector<ScanItem> items;
    items.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t n = (i % 10 == 9) ? i - 5 : i;
        const bool link = i % 7 == 6;
        const std::uint64_t inode = static_cast<std::uint64_t>(link ? i - 1 : n);
        std::string path = "/home/user/Library/Caches/app-" + std::to_string(n / 100) + "/file-" + std::to_string(n);
        items.emplace_back(ScanItemFields{
            .id = ScanItemID::deterministic("smart-cleanup", path),
            .path = std::move(path),
            .fileIdentity = i % 13 == 12 ? std::nullopt : std::optional(FileIdentity{66306, inode}),
            .hardLinkCount = link ? 2u : 1u,
            .logicalBytes = ByteMeasurement::exact(1000 + i % 4096),
            .allocatedBytes = ByteMeasurement::exact(4096),
            .reclaimableBytes = ReclaimableBytes::upperBound(4096),
            .deletionDisposition = DeletionDisposition::allowed(DeletionMethod::Permanent, DeletionRationale::RegenerableData),
            .risk = DeletionRisk::Safe,
            .source = ScanItemSource::smartCleanup(),
            .kind = ScanItemKind::File});
    }
    return items;
}

void BM_Aggregate(benchmark::State& state) {
    const auto items = makeItems(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(CapacitySummary::aggregate(items));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_EncodeDecode(benchmark::State& state) {
    const auto items = makeItems(state.range(0));
    for (auto _ : state) {
        for (const auto& item : items) {
            auto text = encodeScanItem(item);
            benchmark::DoNotOptimize(decodeScanItem(*text));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

int runScanModelBench(int argc, char** argv) {
    benchmark::RegisterBenchmark("BM_Aggregate", BM_Aggregate)->RangeMultiplier(10)->Range(1'000, 1'000'000)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_EncodeDecode", BM_EncodeDecode)->Arg(10'000)->Unit(benchmark::kMillisecond);
    return sorvi::bench::runRegisteredBenchmarks(argc, argv);
}
