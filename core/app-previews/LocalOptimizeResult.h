#pragma once

#include <vector>

#include "core/app-previews/OptimizePreviewReport.h"

namespace sorvi::apppreviews {

// What a run of the maintenance steps gave, step by step (a value: the Optimize page names it
// without reaching the executor that runs the steps).
struct LocalOptimizeResult {
    std::vector<OptimizePreviewEntry> completed;  // ran and succeeded
    std::vector<OptimizePreviewEntry> skipped;    // on the safeguard list
    std::vector<OptimizePreviewEntry> failed;     // ran (or could not be started) and did not succeed
    // Steps this system has no counterpart for (not safe, or no row in the table): never run,
    // never counted as failed; their detail says "Not available on this system."
    std::vector<OptimizePreviewEntry> unavailable;

    friend bool operator==(const LocalOptimizeResult&, const LocalOptimizeResult&) = default;
};

}  // namespace sorvi::apppreviews
