/*
 * Flattens the different application-scan reports into one list of scan items and reduces items
 * and category summaries to plain result records. scanItems() picks the conversion from the report
 * type held in the variant; ScanItemResult::from() then turns a single item into text, enumerators
 * and three capacities. An unknown size stays an absent figure throughout and does not become 0.
 * The accuracy texts at the end serve both directions, from enumerator to text and back.
 */
#include "engine/EngineResult.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

#include "core/previews/CategoryCleanupKind.h"
#include "core/scan-model/ScanItemID.h"
#include "core/scan-model/ScanItemSource.h"

namespace sorvi::engine {

namespace {

// Goes into the deterministic ID together with the path, so it is part of an item's identity and
// not just a label.
constexpr std::string_view kSmartCleanPreviewSource = "smart-clean.preview";
constexpr std::int64_t kCodingAgentRetentionDays = 30;

// A preview supplies at most an allocated size, which counts as an estimate and as no more than an
// upper bound of what can be reclaimed. With 4096 bytes the item gets estimated(4096) and
// upperBound(4096); without a size both are unavailable. Any status other than Cleanable maps to
// Review.
scan::ScanItem smartCleanItem(const previews::CleanPreviewEntry& entry) {
    const auto allocated = entry.allocatedBytes();
    return scan::ScanItem(scan::ScanItemID::deterministic(kSmartCleanPreviewSource, entry.path()), entry.path(),
                          std::nullopt, std::nullopt, scan::ByteMeasurement::unavailable(),
                          allocated ? scan::ByteMeasurement::estimated(*allocated) : scan::ByteMeasurement::unavailable(),
                          allocated ? scan::ReclaimableBytes::upperBound(*allocated) : scan::ReclaimableBytes::unavailable(),
                          scan::DeletionDisposition::notEvaluated(),
                          entry.status() == previews::CleanPreviewEntryStatus::Cleanable ? scan::DeletionRisk::Safe
                                                                                         : scan::DeletionRisk::Review,
                          scan::ScanItemSource::smartCleanup(), scan::ScanItemKind::Other);
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new kind. Unavailable breaks out to the final return, and value() is not read for it.
ScanItemResult::Capacity measurementCapacity(const scan::ByteMeasurement& measurement) {
    switch (measurement.kind()) {
    case scan::ByteMeasurement::Kind::Exact: return {measurement.value(), ScanItemResult::Accuracy::Exact};
    case scan::ByteMeasurement::Kind::Estimated: return {measurement.value(), ScanItemResult::Accuracy::Estimated};
    case scan::ByteMeasurement::Kind::Unavailable: break;
    }
    return {std::nullopt, ScanItemResult::Accuracy::Unavailable};
}

// Separate from measurementCapacity because the kinds differ: reclaimable bytes can be an upper
// bound or shared, but have no estimated kind.
ScanItemResult::Capacity reclaimableCapacity(const scan::ReclaimableBytes& reclaimable) {
    switch (reclaimable.kind()) {
    case scan::ReclaimableBytes::Kind::Exact: return {reclaimable.value(), ScanItemResult::Accuracy::Exact};
    case scan::ReclaimableBytes::Kind::UpperBound: return {reclaimable.value(), ScanItemResult::Accuracy::UpperBound};
    case scan::ReclaimableBytes::Kind::Shared: return {reclaimable.value(), ScanItemResult::Accuracy::Shared};
    case scan::ReclaimableBytes::Kind::Unavailable: break;
    }
    return {std::nullopt, ScanItemResult::Accuracy::Unavailable};
}

// Indexed by the numeric value of Accuracy, so the order must match the enumerators. These texts
// are also what the JSON form stores, so rewording one makes records written earlier unreadable.
constexpr std::array<std::string_view, 5> kAccuracyTexts{"exact", "estimated", "upper_bound", "shared", "unavailable"};

}  // namespace

std::vector<scan::ScanItem> scanItems(const AppScanResult& result) {
    return std::visit(
        [](const auto& report) -> std::vector<scan::ScanItem> {
            using Report = std::decay_t<decltype(report)>;
            std::vector<scan::ScanItem> items;
            // if constexpr compiles only the branch that fits the report type, which lets each
            // branch use members the other reports do not have.
            if constexpr (std::is_same_v<Report, previews::CleanPreviewReport>) {
                items.reserve(report.entries().size());
                for (const auto& entry : report.entries()) items.push_back(smartCleanItem(entry));
            } else if constexpr (std::is_same_v<Report, previews::CategoryCleanupReport>) {
                for (const auto& summary : report.summaries()) {
                    items.reserve(items.size() + summary.entries.size());
                    for (const auto& entry : summary.entries) items.push_back(entry.reviewScanItem(summary.kind));
                }
            } else if constexpr (std::is_same_v<Report, apppreviews::DuplicateScanReport>) {
                for (const auto& group : report.groups) {
                    items.reserve(items.size() + group.members.size());
                    for (const auto& member : group.members) items.push_back(group.memberScanItem(member));
                }
            } else if constexpr (std::is_same_v<Report, previews::PurgePreviewReport>) {
                for (const auto& entry : report.entries) {
                    // An entry can contribute several items or none, so the length of the result
                    // need not equal the number of entries.
                    items.insert(items.end(), entry.accountingItems.begin(), entry.accountingItems.end());
                }
            } else if constexpr (std::is_same_v<Report, apppreviews::InstallerPreviewReport>) {
                items.reserve(report.entries().size());
                for (const auto& entry : report.entries()) items.push_back(entry.scanItem);
            } else if constexpr (std::is_same_v<Report, apppreviews::UninstallPreviewReport>) {
                for (const auto& entry : report.entries) {
                    items.insert(items.end(), entry.scanItems.begin(), entry.scanItems.end());
                }
            } else if constexpr (std::is_same_v<Report, apppreviews::ICloudCleanupReport>) {
                items.reserve(report.entries().size());
                for (const auto& entry : report.entries()) items.push_back(entry.reviewScanItem(std::nullopt));
            } else {
                // Makes the last branch explicit: a report type newly added to the variant stops
                // the build here until it gets a branch of its own.
                static_assert(std::is_same_v<Report, codingagents::CodingAgentReport>);
                items = report.scanItems(kCodingAgentRetentionDays);
            }
            return items;
        },
        result);
}

CategorySummaryResult CategorySummaryResult::from(const previews::CategoryCleanupSummary& summary) {
    // Maps Unavailable to an absent figure, while a measured 0 stays 0.
    const auto measured = [](const scan::ByteMeasurement& m) -> std::optional<std::int64_t> {
        return m.kind() == scan::ByteMeasurement::Kind::Unavailable ? std::nullopt : m.bytes();
    };
    // Allocated comes before logical. Both have the same type, so a swap would compile unnoticed.
    return {std::string(previews::rawValue(summary.kind)), static_cast<std::int64_t>(summary.entries.size()),
            summary.discoveredCount, measured(summary.capacity.allocated), measured(summary.capacity.logical)};
}

ScanItemResult ScanItemResult::from(const scan::ScanItem& item) {
    return {item.id().rawValue(),
            item.path(),
            item.kind(),
            item.source().stableID,
            item.risk(),
            measurementCapacity(item.logicalBytes()),
            measurementCapacity(item.allocatedBytes()),
            reclaimableCapacity(item.reclaimableBytes())};
}

// Has no range check, so the argument must be a named enumerator. The value 2, for instance, picks
// "upper_bound".
std::string_view rawValue(ScanItemResult::Accuracy accuracy) noexcept {
    return kAccuracyTexts[static_cast<std::size_t>(accuracy)];
}

// Inverse of rawValue() by position: "shared" matches at index 3 and becomes the enumerator with
// value 3. The match is exact, so "Shared" gives nullopt.
std::optional<ScanItemResult::Accuracy> accuracyFromRawValue(std::string_view text) noexcept {
    for (std::size_t i = 0; i < kAccuracyTexts.size(); ++i) {
        if (kAccuracyTexts[i] == text) return static_cast<ScanItemResult::Accuracy>(i);
    }
    return std::nullopt;
}

}  // namespace sorvi::engine
