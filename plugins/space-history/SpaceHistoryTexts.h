#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cleanup/CleanupHistory.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/AggregateReclaimable.h"
#include "core/system-status/StorageHistory.h"

namespace sorvi::spacehistory {

using scan::AppResolvedLanguage;
using scan::LocalizedText;

// Every text of the Space History feature, both languages. Counts are plain decimal integers;
// sizes are SizeText texts. Pure; thread-safe.
struct SpaceHistoryTexts {
    SpaceHistoryTexts() = delete;

    // The fixed texts of the page and its dialogs by name ("pageTitle", "recordDaily", …).
    [[nodiscard]] static const LocalizedText* fixed(std::string_view name);
    // Every name fixed() knows.
    [[nodiscard]] static const std::vector<std::string_view>& fixedNames();

    [[nodiscard]] static const LocalizedText& recordingTitle();
    [[nodiscard]] static const LocalizedText& recordingDetail();
    [[nodiscard]] static const LocalizedText& primaryActionTitle();

    // Alert texts: the prefix followed by the message.
    [[nodiscard]] static std::string saveFailed(std::string_view message, AppResolvedLanguage language);
    [[nodiscard]] static std::string clearSpaceFailed(std::string_view message, AppResolvedLanguage language);
    [[nodiscard]] static std::string clearCleanupFailed(std::string_view message, AppResolvedLanguage language);
    [[nodiscard]] static std::string exportFailed(std::string_view message, AppResolvedLanguage language);

    // "No snapshots yet", or "Last snapshot <relative time> · <n> total".
    [[nodiscard]] static std::string latestSnapshotLine(std::optional<std::chrono::system_clock::time_point> newest,
                                                        std::size_t count, std::chrono::system_clock::time_point now,
                                                        AppResolvedLanguage language);
    // "Versus window start · <n> items".
    [[nodiscard]] static std::string growthSubtitle(std::size_t count, AppResolvedLanguage language);
    // "<n> with capacity samples".
    [[nodiscard]] static std::string capacitySamples(std::int64_t count, AppResolvedLanguage language);
    // "<succeeded> / <failed>".
    [[nodiscard]] static std::string succeededFailed(std::int64_t succeeded, std::int64_t failed);

    // The size text, "≤ " before an upper bound, "—" when unavailable.
    [[nodiscard]] static std::string estimate(const scan::AggregateReclaimable& value);
    [[nodiscard]] static std::string recoveryLabel(const cleanup::CleanupHistoryEvent& event, AppResolvedLanguage language);
    // "Succeeded 3 · Failed 1 · Skipped 2 · Est. ≤ 1 MB · Trash" and its kinds.
    [[nodiscard]] static std::string eventDetail(const cleanup::CleanupHistoryEvent& event, AppResolvedLanguage language);

    // The symbol of a tracked location's kind.
    [[nodiscard]] static std::string_view kindSymbol(status::StorageHistoryKind kind);
    // The label of a window choice ("Past Day", "Past Week", "Past Month").
    [[nodiscard]] static const LocalizedText& windowTitle(status::StorageHistoryWindow window);
};

}  // namespace sorvi::spacehistory
