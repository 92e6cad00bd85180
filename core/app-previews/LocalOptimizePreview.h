#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/app-previews/OptimizePreviewReport.h"
#include "core/app-previews/OptimizeSystemFacts.h"

namespace sorvi::apppreviews {

// How folder sizes are measured: by the scanning worker first, or only in this process.
enum class OptimizeSizingRoad { PreferWorker, InProcessOnly };

// The Optimize page's list of steps with their current detail lines. Only reads: sizes one
// cache folder and runs nothing. Blocking while the folder is measured; thread-safe.
class LocalOptimizePreview {
public:
    LocalOptimizePreview() = delete;

    // Files counted per folder by the in-process walk; a bigger cache is under-counted.
    static constexpr std::int64_t inProcessFileLimit = 10'000;

    // The three catalogue steps in order, texts in the interface language. A step without a
    // counterpart on this system (the Dock; the DNS flush while no resolver service runs) is
    // marked not safe with the "not available" detail, so it is never run.
    [[nodiscard]] static OptimizePreviewReport snapshot(const OptimizeSystemFacts& facts,
                                                        OptimizeSizingRoad road = OptimizeSizingRoad::PreferWorker);

    // Allocated bytes below the folders: the worker's summaries, else an in-process walk that
    // skips hidden entries and package contents and stops after 10,000 files per folder. A
    // missing folder counts 0.
    [[nodiscard]] static std::int64_t folderBytes(const std::vector<std::string>& folders, OptimizeSizingRoad road);
};

}  // namespace sorvi::apppreviews
