/*
 * Builds the figures of a report from its entries and derives changed copies, leaving the original
 * as it was. Two lists run side by side: the visible rows, cut to a maximum, and the full list on
 * which totals, counts and later removals rest. Removing paths filters the full list and builds
 * the report anew, so whatever must survive a removal has to be in the full list too.
 */
#include "core/app-previews/ICloudCleanupReport.h"

#include <algorithm>

#include "core/scan-model/ScanItemAccounting.h"
#include "core/scan-model/SizeText.h"

namespace sorvi::apppreviews {

namespace {

// An unknown state is not cloud-only; the count below takes it as downloaded. The two therefore
// add up to the list's size: true, false and unknown give 1 cloud-only and 2 downloaded.
std::int64_t iCloudCountCloudOnly(const std::vector<previews::CategoryCleanupEntry>& entries) {
    return std::count_if(entries.begin(), entries.end(),
                         [](const auto& e) { return e.isDownloaded().has_value() && !*e.isDownloaded(); });
}

std::int64_t iCloudCountDownloaded(const std::vector<previews::CategoryCleanupEntry>& entries) {
    return std::count_if(entries.begin(), entries.end(), [](const auto& e) { return e.isDownloaded().value_or(true); });
}

std::string iCloudSizeText(std::int64_t bytes) { return bytes <= 0 ? "0 KB" : scan::SizeText::bytes(bytes); }

}  // namespace

// Members are initialised in the order the class declares them, so `m_entries` has to stay
// declared before the two counts and the accounting list. Those read the member because the
// parameter has already been moved from.
ICloudCleanupReport::ICloudCleanupReport(std::string authorizedRootPath, std::vector<previews::CategoryCleanupEntry> entries,
                                         std::int64_t totalLogicalByteCount, std::int64_t totalLocalByteCount,
                                         std::int64_t discoveredCount, std::optional<std::int64_t> cloudOnlyCount,
                                         std::optional<std::int64_t> downloadedCount, std::int64_t inaccessibleItemCount,
                                         std::optional<std::vector<previews::CategoryCleanupEntry>> accountingEntries)
    : m_authorizedRootPath(std::move(authorizedRootPath)),
      m_entries(std::move(entries)),
      m_totalLogicalByteCount(totalLogicalByteCount),
      m_totalLocalByteCount(totalLocalByteCount),
      m_discoveredCount(discoveredCount),
      m_cloudOnlyCount(cloudOnlyCount.value_or(iCloudCountCloudOnly(m_entries))),
      m_downloadedCount(downloadedCount.value_or(iCloudCountDownloaded(m_entries))),
      m_inaccessibleItemCount(inaccessibleItemCount),
      m_accountingEntries(accountingEntries ? std::move(*accountingEntries) : m_entries) {}

ICloudCleanupReport ICloudCleanupReport::fromAllEntries(std::string authorizedRootPath,
                                                        std::vector<previews::CategoryCleanupEntry> allEntries,
                                                        std::int64_t inaccessibleItemCount) {
    std::vector<scan::ScanItem> items;
    for (const auto& entry : allEntries) {
        entry.forEachAccountingObject([&](const auto& object) { items.push_back(object.scanItem); });
    }
    const auto accounting = scan::ScanItemAccounting::aggregate(items);
    std::vector<previews::CategoryCleanupEntry> visible(
        allEntries.begin(), allEntries.begin() + static_cast<std::ptrdiff_t>(std::min(allEntries.size(), maximumVisibleEntries)));
    // The counts are taken before the call below, since the order in which its arguments are
    // evaluated is unspecified and one of them moves `allEntries` away. With 620 entries, 500 are
    // visible and 620 discovered, so the report is truncated.
    const auto discovered = static_cast<std::int64_t>(allEntries.size());
    const auto cloudOnly = iCloudCountCloudOnly(allEntries);
    const auto downloaded = iCloudCountDownloaded(allEntries);
    return ICloudCleanupReport(std::move(authorizedRootPath), std::move(visible),
                               accounting.logicalBytes.bytes().value_or(0), accounting.allocatedBytes.bytes().value_or(0),
                               discovered, cloudOnly, downloaded, inaccessibleItemCount, std::move(allEntries));
}

std::string ICloudCleanupReport::logicalSizeText() const { return iCloudSizeText(m_totalLogicalByteCount); }

std::string ICloudCleanupReport::localSizeText() const { return iCloudSizeText(m_totalLocalByteCount); }

// A chosen path beyond the visible rows, or unknown to the report, adds nothing.
scan::CapacitySummary ICloudCleanupReport::capacity(const std::set<std::string>& paths) const {
    std::vector<scan::ScanItem> items;
    for (const auto& entry : m_entries) {
        if (paths.count(entry.path) == 0) continue;
        entry.forEachAccountingObject([&](const auto& object) { items.push_back(object.scanItem); });
    }
    return scan::CapacitySummary::aggregate(items);
}

ICloudCleanupReport ICloudCleanupReport::removing(const std::set<std::string>& paths) const {
    std::vector<previews::CategoryCleanupEntry> kept;
    // Starting from the full list lets hidden rows move up: 620 entries less 20 visible ones leave
    // 600, and the former rows 501 to 520 become visible.
    for (const auto& entry : m_accountingEntries) {
        if (paths.count(entry.path) == 0) kept.push_back(entry);
    }
    return fromAllEntries(m_authorizedRootPath, std::move(kept), m_inaccessibleItemCount);
}

ICloudCleanupReport ICloudCleanupReport::withRemovalRefusals(
    const std::function<std::optional<scan::NonDeletableRationale>(const previews::CategoryCleanupEntry&)>& refusalOf)
    const {
    ICloudCleanupReport out = *this;
    // Both lists hold their own copies of an entry, and removing() rebuilds the visible rows from
    // the accounting list, so a refusal set on the visible copy alone would be lost there.
    // `refusalOf` is asked once per copy and should answer the same each time.
    for (auto* entries : {&out.m_entries, &out.m_accountingEntries}) {
        // The page moves to the Trash only: the Trash road's refusal is the one it shows.
        for (auto& entry : *entries) entry.setRemovalRefusals({.trash = refusalOf(entry), .permanent = std::nullopt});
    }
    return out;
}

}  // namespace sorvi::apppreviews
