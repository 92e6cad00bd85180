/*
 * Turns scan items into logical, allocated and reclaimable totals. Items of one set go through
 * ScanItemAccounting, while totals of several sets are simply added. That addition is right only
 * for sets that share no object, which areDisjoint can check beforehand.
 */
#include "core/scan-model/CapacitySummary.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "core/scan-model/ScanItemAccounting.h"
#include "platform/Paths.h"

namespace sorvi::scan {

CapacitySnapshot CapacitySnapshot::fromItem(const ScanItem& item) {
    return {item.logicalBytes(), item.allocatedBytes(), item.reclaimableBytes()};
}

CapacitySnapshot CapacitySnapshot::iCloudPlaceholder(std::int64_t logicalBytes,
                                                     std::optional<std::int64_t> localAllocatedBytes) {
    CapacitySnapshot out;
    out.logical = logicalBytes >= 0 ? ByteMeasurement::exact(logicalBytes) : ByteMeasurement::unavailable();
    // Without a usable local size, allocated and reclaimable keep their default values. With one,
    // it is just the upper bound of what can be reclaimed.
    if (localAllocatedBytes && *localAllocatedBytes >= 0) {
        out.allocated = ByteMeasurement::exact(*localAllocatedBytes);
        out.reclaimable = ReclaimableBytes::upperBound(*localAllocatedBytes);
    }
    return out;
}

CapacitySummary CapacitySummary::aggregate(std::span<const ScanItem> items) {
    const ScanItemAccounting accounting = ScanItemAccounting::aggregate(items);
    return {accounting.logicalBytes, accounting.allocatedBytes, AggregateReclaimable::fromSummary(accounting.reclaimable)};
}

CapacitySummary CapacitySummary::aggregate(std::span<const ScanItem> items, LinkCounting links) {
    if (links == LinkCounting::AsBlocked) return aggregate(items);
    // The caller's items are read-only, so links are rewritten in a copy; other items pass through
    // unchanged.
    std::vector<ScanItem> counted(items.begin(), items.end());
    for (ScanItem& item : counted) {
        if (item.kind() != ScanItemKind::SymbolicLink) continue;
        ScanItemFields fields = item.fields();
        // Counted as a removed object of the link's own size. The kind goes: an item of a link's
        // kind is blocked whatever it says, and the accounting reads no kind but that one.
        fields.kind = ScanItemKind::Other;
        fields.deletionDisposition =
            DeletionDisposition::allowed(DeletionMethod::MoveToTrash, DeletionRationale::UserSelected);
        const auto own = item.allocatedBytes().bytes();
        fields.reclaimableBytes = own ? ReclaimableBytes::exact(*own) : ReclaimableBytes::unavailable();
        item = ScanItem(std::move(fields));
    }
    return aggregate(counted);
}

CapacitySummary CapacitySummary::ofDisjointSets(std::span<const CapacitySummary> sets) {
    // One unusable or overflowing part makes the whole sum unavailable, and one estimate makes it
    // an estimate: exact 100 plus estimated 50 gives estimated 150. No sets at all give exact 0.
    const auto sum = [&](auto measurementOf) -> ByteMeasurement {
        std::int64_t total = 0;
        bool estimated = false;
        for (const CapacitySummary& set : sets) {
            const ByteMeasurement measurement = measurementOf(set);
            const auto bytes = measurement.bytes();
            if (!bytes || __builtin_add_overflow(total, *bytes, &total)) return ByteMeasurement::unavailable();
            estimated = estimated || measurement.kind() == ByteMeasurement::Kind::Estimated;
        }
        return estimated ? ByteMeasurement::estimated(total) : ByteMeasurement::exact(total);
    };
    CapacitySummary out;
    out.logical = sum([](const CapacitySummary& set) { return set.logical; });
    out.allocated = sum([](const CapacitySummary& set) { return set.allocated; });
    std::int64_t reclaimable = 0;
    bool upperBound = false;
    // Set before the loop so that the early return leaves only this figure unavailable and keeps
    // the logical and allocated sums.
    out.reclaimable = AggregateReclaimable::unavailable();
    for (const CapacitySummary& set : sets) {
        const auto bytes = set.reclaimable.bytes();
        if (!bytes || __builtin_add_overflow(reclaimable, *bytes, &reclaimable)) return out;
        upperBound = upperBound || set.reclaimable.kind() == AggregateReclaimable::Kind::UpperBound;
    }
    out.reclaimable = upperBound ? AggregateReclaimable::upperBound(reclaimable) : AggregateReclaimable::exact(reclaimable);
    return out;
}

// Each object and path is mapped to the first set it was seen in. A repeat within that set is
// accepted; one in another set ends the check.
bool CapacitySummary::areDisjoint(std::span<const std::span<const ScanItem>> sets) {
    std::unordered_map<FileIdentity, std::size_t> setOfObject;
    std::unordered_map<std::string, std::size_t> setOfPath;
    for (std::size_t set = 0; set < sets.size(); ++set) {
        for (const ScanItem& item : sets[set]) {
            if (const auto& identity = item.fileIdentity()) {
                // Identity catches what paths can't: two hard links to one file have different
                // paths but the same identity.
                if (setOfObject.try_emplace(*identity, set).first->second != set) return false;
            }
            std::string path = platform::standardizePath(item.path());
            // Falling back to the raw path keeps items whose path can't be standardized from all
            // meeting under one empty key and seeming to overlap.
            if (path.empty()) path = item.path();
            if (setOfPath.try_emplace(std::move(path), set).first->second != set) return false;
        }
    }
    return true;
}

}  // namespace sorvi::scan
