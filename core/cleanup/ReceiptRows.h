#pragma once

#include <set>
#include <string>

#include "core/cleanup/CleanupReceipt.h"

namespace sorvi::cleanup {

// Which rows of a list leave it once a removal's receipt is in. A row shows what is on the
// disk: an item that went leaves, and so does one the removal found already gone ("missing":
// another program removed it after the scan). An item left in place for any other reason
// (changed since the scan, protected, failed), and a row removed in part (what stayed of it),
// is still there and keeps its row. Pure.
struct ReceiptRows {
    ReceiptRows() = delete;

    // Whether the item is no longer where the list shows it.
    [[nodiscard]] static bool isGone(const CleanupItemReceipt& item);
    // The paths of the receipt's items that are gone, as the receipt spells them.
    [[nodiscard]] static std::set<std::string> gonePaths(const CleanupExecutionReceipt& receipt);
    // The paths of the items the removal itself took (what counts as cleaned).
    [[nodiscard]] static std::set<std::string> succeededPaths(const CleanupExecutionReceipt& receipt);
};

}  // namespace sorvi::cleanup
