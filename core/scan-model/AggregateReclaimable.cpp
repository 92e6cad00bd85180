/*
 * Reduces a reclaimable summary to one figure that is no more certain than its weakest part.
 */
#include "core/scan-model/AggregateReclaimable.h"

namespace sorvi::scan {

AggregateReclaimable AggregateReclaimable::fromSummary(const ScanItemAccounting::ReclaimableSummary& s) noexcept {
    if (s.unavailableItemCount != 0 || s.blockedItemCount != 0) {
        return unavailable();
    }
    std::int64_t sum = 0;
    // The second addition uses the first one's result, so it runs only if the first did not
    // overflow.
    if (__builtin_add_overflow(s.exactBytes, s.upperBoundBytes, &sum) ||
        __builtin_add_overflow(sum, s.sharedBytes, &sum)) {
        return unavailable();
    }
    // Item counts decide, not bytes: a shared item of 0 bytes still makes the sum an upper bound.
    if (s.upperBoundItemCount > 0 || s.sharedItemCount > 0) {
        return upperBound(sum);
    }
    return exact(sum);
}

std::string_view caseName(AggregateReclaimable::Kind kind) noexcept {
    switch (kind) {
    case AggregateReclaimable::Kind::Exact: return "exact";
    case AggregateReclaimable::Kind::UpperBound: return "upperBound";
    case AggregateReclaimable::Kind::Unavailable: return "unavailable";
    }
    return {};
}

}  // namespace sorvi::scan
