#pragma once

#include <QVariantMap>

namespace sorvi::cleanup {
class ShownReceipt;
}

namespace sorvi::kit {

// A removal receipt as the kit's receipt banner reads it: the four counts, the estimate before
// (`kind` exact / upperBound / unavailable and `bytes`), the destination and one map per item
// (`path`, `result`, `reason` when there is one, and `removedCount` and `removedBytes` for an
// item removed in part). A page's receipt comes only through cleanup::ShownReceipt, which makes
// every page count and name what went alike.
[[nodiscard]] QVariantMap receiptVariant(const cleanup::ShownReceipt& shown);

}  // namespace sorvi::kit
