#pragma once

#include <QVariantMap>

namespace sorvi::cleanup {
struct CleanupExecutionReceipt;
}

namespace sorvi::kit {

// A removal receipt as the kit's receipt banner reads it: the four counts, the estimate before
// (`kind` exact / upperBound / unavailable and `bytes`), the destination and one map per item
// (`path`, `result`, `reason` when there is one, and `removedCount` and `removedBytes` for an
// item removed in part).
[[nodiscard]] QVariantMap receiptVariant(const cleanup::CleanupExecutionReceipt& receipt);

}  // namespace sorvi::kit
