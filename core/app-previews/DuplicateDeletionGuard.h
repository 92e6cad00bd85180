#pragma once

#include <string>
#include <vector>

#include "core/app-previews/DuplicateGroup.h"
#include "core/cleanup/CleanupReceipt.h"
#include "core/scan-model/ReceiptReason.h"

namespace sorvi::apppreviews {

// Splits the paths a user selected for removal into those that may go and those that must
// stay, from the file system's current metadata and the values the scan recorded; it never
// reads contents and never removes anything. A selected file that is gone is skipped as
// missing; one that could not be read (a folder on its way refuses this user) fails as such
// (scan::ReceiptReasons::unreadable); one that is there must still be the file the scan saw (size; device, inode and birth
// when recorded, the birth being the birth time or its stand-in, scan::bornAtNanosecondsOf;
// modification time within 10 µs when recorded), and
// a group loses copies only while at least one unselected copy of it still verifies and is not
// the same copy as a selected one, told by file identity (device and inode of the entry, never
// the path's text: a bind mount or "/d/./x" reaches the same copy, while a hard link is a copy of
// its own), so no removal can leave a group without a copy. Synchronous, stateless, thread-safe.
struct DuplicateDeletionGuard {
    DuplicateDeletionGuard() = delete;

    struct Partition {
        std::vector<std::string> allowed;  // in group order, then member order
        // One per refused path, result Skipped (Failed for one that could not be read).
        std::vector<cleanup::CleanupItemReceipt> skipped;

        friend bool operator==(const Partition&, const Partition&) = default;
    };

    // Receipt reasons (English only).
    static constexpr const char* kChangedSinceScan = scan::ReceiptReasons::english(scan::ReceiptReason::ChangedSinceScan).data();
    static constexpr const char* kMissing = scan::ReceiptReasons::english(scan::ReceiptReason::Missing).data();
    static constexpr const char* kLastVerifiedCopy = scan::ReceiptReasons::english(scan::ReceiptReason::LastVerifiedCopy).data();
    static constexpr const char* kNotEligible = scan::ReceiptReasons::english(scan::ReceiptReason::NotEligible).data();

    // Paths in no group are refused as not eligible after every group's receipts, once per time
    // they were selected.
    [[nodiscard]] static Partition partition(const std::vector<std::string>& selected,
                                             const std::vector<DuplicateGroup>& groups);
};

}  // namespace sorvi::apppreviews
