/*
 * Pure rules over an installer preview: ordering its rows, narrowing a selection, splitting a
 * removal request and working out what is left afterwards. Paths are the identity that links a
 * selection, a request and the report. A removal goes through split first; the paths that went
 * then shrink the report in afterCleanup, and cleanedBytes gives their total. Nothing here touches
 * the disk or keeps state between calls.
 */
#include "plugins/installers/InstallersRules.h"

#include <algorithm>
#include <unordered_set>

#include "core/previews/CategoryNameOrder.h"
#include "core/scan-model/CapacitySummary.h"
#include "core/scan-model/ScanItem.h"
#include "ui-kit/rules/ReviewRowRules.h"

namespace sorvi::installers {

// The returned pointers lead into the report, so they are valid only while it lives unchanged.
std::vector<const InstallerPreviewEntry*> InstallersRules::displayOrder(const InstallerPreviewReport& report,
                                                                        bool descending) {
    struct Keyed {
        const InstallerPreviewEntry* entry;
        std::string nameKey;
    };
    // Name keys are computed once per entry rather than in each comparison.
    std::vector<Keyed> keyed;
    keyed.reserve(report.entries().size());
    for (const auto& entry : report.entries()) keyed.push_back({&entry, previews::sortKeyCaseInsensitive(entry.name)});
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const Keyed& a, const Keyed& b) {
        if (a.entry->byteCount != b.entry->byteCount) {
            return descending ? a.entry->byteCount > b.entry->byteCount : a.entry->byteCount < b.entry->byteCount;
        }
        // Equal sizes go by ascending name in both directions: b (5), A (5), c (9) gives c, A, b
        // descending and A, b, c ascending. Full ties keep report order.
        return a.nameKey < b.nameKey;
    });
    std::vector<const InstallerPreviewEntry*> out;
    out.reserve(keyed.size());
    for (const auto& k : keyed) out.push_back(k.entry);
    return out;
}

scan::CapacitySummary InstallersRules::selectionCapacity(const InstallerPreviewReport* report,
                                                         const std::set<std::string>& selected) {
    std::vector<scan::ScanItem> items;
    if (report != nullptr) {
        for (const auto& entry : report->entries()) {
            if (selected.contains(entry.path)) items.push_back(entry.scanItem);
        }
    }
    return scan::CapacitySummary::aggregate(items);
}

// With A and B in the report, the request B, X, B, A gives listed B, A and skipped X, while
// entries and knownItems follow report order A, B. Don't pair listed with entries by index.
InstallerRemovalSplit InstallersRules::split(const InstallerPreviewReport* report, const std::vector<std::string>& paths) {
    InstallerRemovalSplit out;
    std::unordered_set<std::string> listed;
    if (report != nullptr) {
        for (const auto& entry : report->entries()) listed.insert(entry.path);
    }
    std::unordered_set<std::string> chosen;
    for (const auto& path : paths) {
        if (listed.contains(path)) {
            // A repeated listed path is taken once; a repeated unknown path gets a skipped result
            // each time.
            if (chosen.insert(path).second) out.listed.push_back(path);
        } else {
            out.skipped.push_back({path, cleanup::CleanupItemResult::Skipped, kNotInPreview});
        }
    }
    if (report != nullptr) {
        for (const auto& entry : report->entries()) {
            if (!chosen.contains(entry.path)) continue;
            out.entries.push_back(&entry);
            // Owned copies, so unlike the entries pointers they survive a replaced report.
            out.knownItems.push_back(std::make_shared<const scan::ScanItem>(entry.scanItem));
        }
    }
    return out;
}

InstallerPreviewReport InstallersRules::afterCleanup(const InstallerPreviewReport* report,
                                                     const std::set<std::string>& gone,
                                                     InstallerPreviewReport::TimePoint now) {
    if (report == nullptr) return InstallerPreviewReport({}, now, 0);
    std::vector<InstallerPreviewEntry> kept;
    for (const auto& entry : report->entries()) {
        if (!gone.contains(entry.path)) kept.push_back(entry);
    }
    // Keeps the scan's time and inaccessible count, since removal is not a new scan; `now` serves
    // only the missing report.
    return InstallerPreviewReport(std::move(kept), report->generatedAt(), report->inaccessibleItemCount());
}

std::int64_t InstallersRules::cleanedBytes(const std::vector<const InstallerPreviewEntry*>& removed) {
    std::vector<scan::ScanItem> items;
    for (const auto* entry : removed) items.push_back(entry->scanItem);
    const auto allocated = scan::CapacitySummary::aggregate(items).allocated.value();
    // An unknown or negative total counts as 0, so the cleaned figure never drops below zero.
    return allocated ? std::max<std::int64_t>(*allocated, 0) : 0;
}

// Returns the surviving paths in report order, not in the order they were selected.
std::vector<std::string> InstallersRules::narrowedSelection(const std::vector<std::string>& selected,
                                                            const InstallerPreviewReport* report) {
    std::vector<std::string> kept;
    if (report == nullptr || selected.empty()) return kept;
    const std::unordered_set<std::string> chosen(selected.begin(), selected.end());
    for (const auto& entry : report->entries()) {
        // A file the removal would refuse (blocked at the scan) is never chosen.
        if (chosen.contains(entry.path) && kit::ReviewRowRules::isSelectable(entry.scanItem)) kept.push_back(entry.path);
    }
    return kept;
}

}  // namespace sorvi::installers
