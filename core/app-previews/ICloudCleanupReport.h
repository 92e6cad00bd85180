#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/previews/CategoryCleanupReport.h"
#include "core/scan-model/CapacitySummary.h"

namespace sorvi::apppreviews {

// What one authorised iCloud Drive folder holds, file by file. A plain value: `entries` are
// the first 500 rows shown, `accountingEntries` every row, both in the scan's order; totals
// count each file object once.
class ICloudCleanupReport {
public:
    static constexpr std::size_t maximumVisibleEntries = 500;

    ICloudCleanupReport() = default;
    // Absent counts are counted over `entries` (cloud-only: isDownloaded false; downloaded:
    // true or absent); absent accounting entries become `entries`.
    ICloudCleanupReport(std::string authorizedRootPath, std::vector<previews::CategoryCleanupEntry> entries,
                        std::int64_t totalLogicalByteCount, std::int64_t totalLocalByteCount,
                        std::int64_t discoveredCount, std::optional<std::int64_t> cloudOnlyCount,
                        std::optional<std::int64_t> downloadedCount, std::int64_t inaccessibleItemCount,
                        std::optional<std::vector<previews::CategoryCleanupEntry>> accountingEntries);

    // Cuts the visible list to 500 and recomputes totals and counts from all entries.
    [[nodiscard]] static ICloudCleanupReport fromAllEntries(std::string authorizedRootPath,
                                                            std::vector<previews::CategoryCleanupEntry> allEntries,
                                                            std::int64_t inaccessibleItemCount);

    [[nodiscard]] const std::string& authorizedRootPath() const noexcept { return m_authorizedRootPath; }
    [[nodiscard]] const std::vector<previews::CategoryCleanupEntry>& entries() const noexcept { return m_entries; }
    [[nodiscard]] const std::vector<previews::CategoryCleanupEntry>& accountingEntries() const noexcept {
        return m_accountingEntries;
    }
    [[nodiscard]] std::int64_t totalLogicalByteCount() const noexcept { return m_totalLogicalByteCount; }
    [[nodiscard]] std::int64_t totalLocalByteCount() const noexcept { return m_totalLocalByteCount; }
    [[nodiscard]] std::int64_t discoveredCount() const noexcept { return m_discoveredCount; }
    [[nodiscard]] std::int64_t cloudOnlyCount() const noexcept { return m_cloudOnlyCount; }
    [[nodiscard]] std::int64_t downloadedCount() const noexcept { return m_downloadedCount; }
    [[nodiscard]] std::int64_t inaccessibleItemCount() const noexcept { return m_inaccessibleItemCount; }

    [[nodiscard]] std::string logicalSizeText() const;
    [[nodiscard]] std::string localSizeText() const;
    [[nodiscard]] bool isTruncated() const noexcept {
        return static_cast<std::int64_t>(m_entries.size()) < m_discoveredCount;
    }

    // The capacity of the visible entries whose paths are chosen.
    [[nodiscard]] scan::CapacitySummary capacity(const std::set<std::string>& paths) const;
    // The report without the given paths (moved to the Trash), totals and counts recomputed,
    // the inaccessible count kept.
    [[nodiscard]] ICloudCleanupReport removing(const std::set<std::string>& paths) const;
    // The report with each entry (shown or counted) given the Trash road's refusal `refusalOf`
    // answers for it (previews::CategoryCleanupEntry::removalRefusal(Trash)); the figures and the
    // order stay.
    [[nodiscard]] ICloudCleanupReport withRemovalRefusals(
        const std::function<std::optional<scan::NonDeletableRationale>(const previews::CategoryCleanupEntry&)>& refusalOf)
        const;

    friend bool operator==(const ICloudCleanupReport&, const ICloudCleanupReport&) = default;

private:
    std::string m_authorizedRootPath;
    std::vector<previews::CategoryCleanupEntry> m_entries;
    std::int64_t m_totalLogicalByteCount = 0;
    std::int64_t m_totalLocalByteCount = 0;
    std::int64_t m_discoveredCount = 0;
    std::int64_t m_cloudOnlyCount = 0;
    std::int64_t m_downloadedCount = 0;
    std::int64_t m_inaccessibleItemCount = 0;
    std::vector<previews::CategoryCleanupEntry> m_accountingEntries;
};

}  // namespace sorvi::apppreviews
