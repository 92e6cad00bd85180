/*
 * Combines the receipts of removal runs and turns them into JSON and back. The record's writer and
 * reader handle its entries through the item-level pair, so a key changed in a writer must change
 * in the matching reader too. Readers stop at the first member that cannot be read and return its
 * error, never a half-filled receipt. Counts travel as given and are not compared with the item
 * receipts.
 */
#include "core/cleanup/CleanupReceipt.h"

#include <algorithm>

#include "core/scan-model/ScanItemJson.h"
#include "platform/Json.h"

namespace sorvi::cleanup {

using nlohmann::json;


CleanupExecutionReceipt CleanupExecutionReceipt::addingSkipped(const std::vector<CleanupItemReceipt>& skipped,
                                                               std::int64_t newRequestedCount) const {
    // Starting from a copy carries succeededCount, estimatedBytesBefore and destination over
    // unchanged.
    CleanupExecutionReceipt result = *this;
    result.requestedCount = newRequestedCount;
    const auto failed = std::count_if(skipped.begin(), skipped.end(),
                                      [](const CleanupItemReceipt& item) { return item.result == CleanupItemResult::Failed; });
    // Whatever is not Failed counts as skipped here, whichever result it carries. With 5 entries
    // of which 2 are Failed, a skippedCount of 1 becomes 1 + 5 - 2 = 4, and a failedCount of 0
    // becomes 2.
    result.skippedCount = skippedCount + static_cast<std::int64_t>(skipped.size()) - failed;
    result.failedCount = failedCount + failed;
    // This overwrites the copied list; the earlier receipts are then appended from this object,
    // which still holds them.
    result.itemReceipts = skipped;
    result.itemReceipts.insert(result.itemReceipts.end(), itemReceipts.begin(), itemReceipts.end());
    return result;
}

// Only counts and item receipts are merged: estimatedBytesBefore and destination stay those of
// this receipt, and the ones in `more` are dropped.
void CleanupExecutionReceipt::join(const CleanupExecutionReceipt& more) {
    requestedCount += more.requestedCount;
    succeededCount += more.succeededCount;
    skippedCount += more.skippedCount;
    failedCount += more.failedCount;
    itemReceipts.insert(itemReceipts.end(), more.itemReceipts.begin(), more.itemReceipts.end());
}

json toJson(const CleanupItemReceipt& receipt) {
    json out = json::object();
    out["path"] = receipt.path;
    out["result"] = std::string(scan::rawValue(receipt.result));
    // An unset reason leaves the key out altogether, while a reason that is set but empty is still
    // written.
    if (receipt.reason) out["reason"] = *receipt.reason;
    if (receipt.removedPart) {
        out["removedPart"] = json{{"bytes", receipt.removedPart->bytes}, {"count", receipt.removedPart->count}};
    }
    return out;
}

json toJson(const CleanupExecutionReceipt& receipt) {
    json items = json::array();
    for (const auto& item : receipt.itemReceipts) items.push_back(toJson(item));
    json out = json::object();
    out["requestedCount"] = receipt.requestedCount;
    out["succeededCount"] = receipt.succeededCount;
    out["skippedCount"] = receipt.skippedCount;
    out["failedCount"] = receipt.failedCount;
    out["estimatedBytesBefore"] = scan::toJson(receipt.estimatedBytesBefore);
    out["itemReceipts"] = std::move(items);
    out["destination"] = std::string(scan::rawValue(receipt.destination));
    return out;
}

platform::Result<CleanupDestination> cleanupDestinationFromJson(const json& value) {
    return scan::readRawValue<CleanupDestination>(value, "destination");
}

platform::Result<CleanupItemResult> cleanupItemResultFromJson(const json& value) {
    return scan::readRawValue<CleanupItemResult>(value, "result");
}

platform::Result<CleanupItemReceipt> cleanupItemReceiptFromJson(const json& value) {
    auto path = platform::json::readString(value, "path");
    if (!path) return path.error();
    auto result = scan::readRawMember<CleanupItemResult>(value, "result");
    if (!result) return result.error();
    auto reason = platform::json::readOptionalString(value, "reason");
    if (!reason) return reason.error();
    // The braces fill members in declaration order, so reordering the struct would break this;
    // removedPart stays unset until the block below.
    CleanupItemReceipt receipt{std::move(path).value(), result.value(), std::move(reason).value()};
    auto part = platform::json::readOptionalMember(value, "removedPart");
    if (!part) return part.error();
    // The result holds a pointer to the member, and a null one leaves removedPart unset.
    if (*part != nullptr) {
        // Counts of what went: never negative, and within a signed 64-bit value.
        CleanupRemovedPart removed;
        for (auto [key, field] : {std::pair{"count", &removed.count}, std::pair{"bytes", &removed.bytes}}) {
            // The unsigned read serves only as a gate and its value is dropped: -1 fails here,
            // whereas 9223372036854775808 passes and is refused by the signed read that follows.
            auto read = platform::json::readUInt64(**part, key);
            if (!read) return read.error();
            auto whole = platform::json::readInt64(**part, key);
            if (!whole) return whole.error();
            *field = whole.value();
        }
        receipt.removedPart = removed;
    }
    return receipt;
}

platform::Result<CleanupExecutionReceipt> cleanupExecutionReceiptFromJson(const json& value) {
    CleanupExecutionReceipt receipt;
    // The order of the pairs decides which error is reported when several counts are unreadable.
    for (auto [key, field] : {std::pair{"requestedCount", &receipt.requestedCount},
                              std::pair{"succeededCount", &receipt.succeededCount},
                              std::pair{"skippedCount", &receipt.skippedCount},
                              std::pair{"failedCount", &receipt.failedCount}}) {
        auto count = platform::json::readInt64(value, key);
        if (!count) return count.error();
        *field = count.value();
    }
    auto estimate = scan::readMember<scan::AggregateReclaimable>(value, "estimatedBytesBefore");
    if (!estimate) return estimate.error();
    receipt.estimatedBytesBefore = estimate.value();
    auto items = platform::json::readArray(value, "itemReceipts");
    if (!items) return items.error();
    // One unreadable entry fails the whole receipt rather than being left out.
    for (const json& item : **items) {
        auto read = cleanupItemReceiptFromJson(item);
        if (!read) return read.error();
        receipt.itemReceipts.push_back(std::move(read).value());
    }
    auto destination = scan::readRawMember<CleanupDestination>(value, "destination");
    if (!destination) return destination.error();
    receipt.destination = destination.value();
    return receipt;
}

}  // namespace sorvi::cleanup
