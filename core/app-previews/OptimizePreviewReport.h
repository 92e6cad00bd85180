#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sorvi::apppreviews {

// One maintenance step as the Optimize page shows it.
struct OptimizePreviewEntry {
    std::string id;           // the step id ("system_maintenance", "cache_refresh", "dock_refresh")
    std::string name;         // in the interface language
    std::string description;  // in the interface language
    bool safe = true;         // false: the step is unavailable here; the executor never runs it
    std::optional<std::string> detail;

    friend bool operator==(const OptimizePreviewEntry&, const OptimizePreviewEntry&) = default;
};

struct OptimizePreviewReport {
    std::vector<OptimizePreviewEntry> entries;

    friend bool operator==(const OptimizePreviewReport&, const OptimizePreviewReport&) = default;
};

}  // namespace sorvi::apppreviews
