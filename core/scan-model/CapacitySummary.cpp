#include "core/scan-model/CapacitySummary.h"

#include <vector>

#include "core/scan-model/ScanItemAccounting.h"

namespace sorvi::scan {

CapacitySnapshot CapacitySnapshot::fromItem(const ScanItem& item) {
    return {item.logicalBytes(), item.allocatedBytes(), item.reclaimableBytes()};
}

CapacitySnapshot CapacitySnapshot::iCloudPlaceholder(std::int64_t logicalBytes,
                                                     std::optional<std::int64_t> localAllocatedBytes) {
    CapacitySnapshot out;
    out.logical = logicalBytes >= 0 ? ByteMeasurement::exact(logicalBytes) : ByteMeasurement::unavailable();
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

}  // namespace sorvi::scan
