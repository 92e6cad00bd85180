#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/previews/CategoryCleanupReport.h"
#include "core/scan-model/DeletionDisposition.h"
#include "platform/HomeLayout.h"

namespace sorvi::scan {
class ScanCancellationToken;
}

namespace sorvi::previews {

// What is known about one kind of creative-application data.
struct CreatorCacheRule {
    std::string id;
    std::string sourceAppZH;
    std::string sourceAppEN;
    scan::DeletionRisk risk = scan::DeletionRisk::Review;
    std::string noteZH;
    std::string noteEN;

    // In the application's language, read afresh on every call.
    [[nodiscard]] std::string sourceApp() const;
    [[nodiscard]] std::string note() const;

    friend bool operator==(const CreatorCacheRule&, const CreatorCacheRule&) = default;
};

// Fills the creator-caches category: caches and regenerable media of creative applications
// below the home folder and large finished exports unchanged for 90 days. Libraries and
// project packages (photo libraries, Final Cut libraries, Logic projects …) are never opened
// and never offered. Stateless; runs on the caller's thread.
class LocalCreatorCleanup {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    static constexpr std::int64_t oldExportMinimumAgeSeconds = 7'776'000;
    static constexpr std::int64_t oldExportMinimumBytes = 50'000'000;
    static constexpr int folderWalkDepth = 4;
    static constexpr int exportDepth = 2;

    LocalCreatorCleanup() = delete;

    // Never fails; what cannot be read is counted in inaccessibleRootCount. A cancelled call
    // gives the summary of what was found before the cancellation.
    // Every location is looked up in the layout; one with no counterpart is skipped.
    [[nodiscard]] static CategoryCleanupSummary summary(const platform::HomeLayout& layout,
                                                        const scan::ScanCancellationToken* cancellation,
                                                        std::int64_t exportMinimumBytes,
                                                        TimePoint now = std::chrono::system_clock::now());
    // Whether the path may be removed as creator data.
    [[nodiscard]] static bool isTrashAllowed(std::string_view path, const platform::HomeLayout& layout);

    [[nodiscard]] static const std::map<std::string, CreatorCacheRule>& directoryNameRules();
    [[nodiscard]] static const CreatorCacheRule& oldExportRule();
    [[nodiscard]] static bool isInsideProtectedPackage(std::string_view path);
    [[nodiscard]] static bool isOldExportPath(std::string_view path, const platform::HomeLayout& layout);
};

}  // namespace sorvi::previews
