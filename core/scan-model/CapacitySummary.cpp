#include "core/scan-model/CapacitySummary.h"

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

}  // namespace sorvi::scan
