/*
 * Turns the receipts of an applied cleanup plan into JSON and back, and reads the clock that plan
 * times come from. The receipt of a whole plan nests its item receipts, so each direction calls
 * the item function once per element and keeps the order of the list. Writing cannot report an
 * error, while reading stops at the first member that fails and passes that error on unchanged. A
 * member added to one direction has to be added to the other, or a stored receipt no longer
 * compares equal after it is read back.
 */
#include "core/cleanup/CleanupPlanReceipt.h"

#include <chrono>

#include "core/scan-model/ScanItemJson.h"
#include "platform/Json.h"

namespace sorvi::cleanup {

using nlohmann::json;

// The floating-point duration keeps the fraction of a millisecond: 1,500,000 ns since the epoch
// become 1.5. At present-day values, around 1.7e12, neighbouring doubles lie about 0.00024 ms
// apart, so finer steps are rounded away. The system clock can be set back, so a later call may
// give a smaller time.
PlanTime PlanTime::now() noexcept {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return {std::chrono::duration<double, std::milli>(since).count()};
}

json toJson(const CleanupPlanItemReceipt& receipt) {
    json out = json::object();
    out["itemID"] = scan::toJson(receipt.itemID);
    out["result"] = std::string(scan::rawValue(receipt.result));
    // The key is left out when there is no reason; a reason that is present but empty is still
    // written.
    if (receipt.reason) out["reason"] = *receipt.reason;
    return out;
}

json toJson(const CleanupPlanExecutionReceipt& receipt) {
    json items = json::array();
    items.get_ref<json::array_t&>().reserve(receipt.itemReceipts.size());  // one allocation, not regrowth
    for (const auto& item : receipt.itemReceipts) items.push_back(toJson(item));
    json deltas = json::array();
    for (const auto& delta : receipt.volumeDeltas) deltas.push_back(scan::toJson(delta));
    json out = json::object();
    out["planID"] = receipt.planID.rawValue();
    // Times go out as the stored number, unconverted, so reading them gives back the same double.
    out["startedAt"] = receipt.startedAt.milliseconds;
    out["finishedAt"] = receipt.finishedAt.milliseconds;
    out["destination"] = std::string(scan::rawValue(receipt.destination));
    out["requestedEstimate"] = scan::toJson(receipt.requestedEstimate);
    out["successfulEstimate"] = scan::toJson(receipt.successfulEstimate);
    // Moved, since copying would duplicate the whole array; `items` is not used after this.
    out["itemReceipts"] = std::move(items);
    out["volumeDeltas"] = std::move(deltas);
    out["isReplay"] = receipt.isReplay;
    return out;
}

platform::Result<CleanupPlanItemReceipt> cleanupPlanItemReceiptFromJson(const json& value) {
    auto id = scan::readMember<scan::ScanItemID>(value, "itemID");
    if (!id) return id.error();
    auto result = scan::readRawMember<CleanupItemResult>(value, "result");
    if (!result) return result.error();
    auto reason = platform::json::readOptionalString(value, "reason");
    if (!reason) return reason.error();
    return CleanupPlanItemReceipt{std::move(id).value(), result.value(), std::move(reason).value()};
}

platform::Result<CleanupPlanExecutionReceipt> cleanupPlanExecutionReceiptFromJson(const json& value) {
    CleanupPlanExecutionReceipt receipt;
    auto planID = platform::json::readString(value, "planID");
    if (!planID) return planID.error();
    receipt.planID = CleanupPlanID(std::move(planID).value());
    auto started = platform::json::readDouble(value, "startedAt");
    if (!started) return started.error();
    receipt.startedAt = {started.value()};
    auto finished = platform::json::readDouble(value, "finishedAt");
    if (!finished) return finished.error();
    receipt.finishedAt = {finished.value()};
    auto destination = scan::readRawMember<CleanupDestination>(value, "destination");
    if (!destination) return destination.error();
    receipt.destination = destination.value();
    auto requested = scan::readMember<scan::AggregateReclaimable>(value, "requestedEstimate");
    if (!requested) return requested.error();
    receipt.requestedEstimate = requested.value();
    auto successful = scan::readMember<scan::AggregateReclaimable>(value, "successfulEstimate");
    if (!successful) return successful.error();
    receipt.successfulEstimate = successful.value();
    auto items = platform::json::readArray(value, "itemReceipts");
    if (!items) return items.error();
    // One unreadable item fails the whole receipt. Skipping it would change the succeeded, skipped
    // and failed counts, which are not stored but counted from this list.
    for (const json& item : **items) {
        auto read = cleanupPlanItemReceiptFromJson(item);
        if (!read) return read.error();
        receipt.itemReceipts.push_back(std::move(read).value());
    }
    auto deltas = platform::json::readArray(value, "volumeDeltas");
    if (!deltas) return deltas.error();
    for (const json& delta : **deltas) {
        auto read = scan::fromJson<scan::VolumeCapacityDelta>(delta);
        if (!read) return read.error();
        receipt.volumeDeltas.push_back(std::move(read).value());
    }
    auto replay = platform::json::readBool(value, "isReplay");
    if (!replay) return replay.error();
    receipt.isReplay = replay.value();
    return receipt;
}

}  // namespace sorvi::cleanup
