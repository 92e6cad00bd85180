#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sorvi::cleanup {

struct CleanupPlan;
struct CleanupPlanExecutionReceipt;
struct CleanupPlanRecord;
enum class CleanupPlanState;

// The canonical byte forms of a plan and of its stored record, written straight from the
// fields: byte for byte what platform::json::writeCanonical gives for their JSON trees
// (compact, keys in byte order at every depth, "/" unescaped, UTF-8 written as it is), without
// building the tree. A plan of 10,000 items is about 5 MB of text, and its tree costs many
// times that in small allocations, once for the seal and again for every store write.
//
// Nothing when a text is not valid UTF-8 or a time is not finite: such a plan has no canonical
// form, and the callers go the tree's way, which names the fault. Pure; thread-safe.
struct CleanupPlanBytes {
    CleanupPlanBytes() = delete;

    // Fields 1 to 12, without the digest: what the digest covers. With `digestAt`, also where
    // in those bytes the digest member goes in the whole plan's bytes (see planAround).
    [[nodiscard]] static std::optional<std::string> payload(const CleanupPlan& plan, std::size_t* digestAt = nullptr);
    // The whole plan's bytes made from its payload's bytes and the offset payload() gave for
    // them: byte for byte what plan() writes, without writing the items again.
    [[nodiscard]] static std::optional<std::string> planAround(std::string_view payload, std::size_t digestAt,
                                                               std::string_view digest);
    // The whole plan, digest included, as its record stores it.
    [[nodiscard]] static std::optional<std::string> plan(const CleanupPlan& plan);
    // The record: plan, receipt, rejection reason and state.
    [[nodiscard]] static std::optional<std::string> record(const CleanupPlanRecord& record);
    // The record around plan bytes already written by plan() for record.plan.
    [[nodiscard]] static std::optional<std::string> record(const CleanupPlanRecord& record, std::string_view planBytes);
    // A record is recordOpening, its plan's bytes, and the tail of its other fields (receipt,
    // rejection reason, state), for writing it in pieces.
    static constexpr std::string_view recordOpening = "{\"plan\":";
    [[nodiscard]] static std::optional<std::string> recordTail(CleanupPlanState state,
                                                               const CleanupPlanExecutionReceipt* receipt,
                                                               const std::optional<std::string>& rejectionReason);
    // The plan's bytes inside `recordBytes`, which the caller knows to be what record() wrote
    // for `record`: the text between the record's opening and what follows the plan (receipt,
    // rejection reason, state). A record moving to its next state is written around them
    // without writing its plan again. Nothing when the bytes do not have that shape.
    [[nodiscard]] static std::optional<std::string_view> planWithin(const CleanupPlanRecord& record,
                                                                    std::string_view recordBytes);
};

}  // namespace sorvi::cleanup
