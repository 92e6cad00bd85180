#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/cleanup/CleanupPlanError.h"
#include "core/cleanup/CleanupPlanReceipt.h"
#include "core/cleanup/CleanupReceipt.h"
#include "core/scan-model/ByteMeasurement.h"
#include "core/scan-model/CapacitySummary.h"
#include "core/scan-model/DeletionDisposition.h"
#include "core/scan-model/FileIdentity.h"
#include "core/scan-model/ObjectIdentity.h"
#include "core/scan-model/RawValue.h"
#include "core/scan-model/ReclaimableBytes.h"
#include "core/scan-model/ScanItem.h"
#include "core/scan-model/ScanItemID.h"
#include "core/scan-model/ScanItemSource.h"
#include "platform/Result.h"

namespace sorvi::cleanup {

// The feature on whose behalf a plan is made.
enum class CleanupPlanScope { SmartClean, CategoryClean, Analysis, Duplicates, Projects, Installers, Uninstall, ICloud, CodingAgents };

enum class CleanupPlanState { Prepared, Applying, Applied, Rejected, Expired };

}  // namespace sorvi::cleanup

template <>
struct sorvi::scan::RawValueTraits<sorvi::cleanup::CleanupPlanScope> {
    static constexpr std::string_view typeName = "CleanupPlanScope";
    static constexpr std::array<std::string_view, 9> names{"smart",      "category",   "analysis",
                                                           "duplicates", "projects",   "installers",
                                                           "uninstall",  "icloud",     "agents"};
};

template <>
struct sorvi::scan::RawValueTraits<sorvi::cleanup::CleanupPlanState> {
    static constexpr std::string_view typeName = "CleanupPlanState";
    static constexpr std::array<std::string_view, 5> names{"prepared", "applying", "applied", "rejected", "expired"};
};

namespace sorvi::cleanup {

// What a planned object looked like on disk when the plan was made; the executor removes it
// only while scan::isUnchangedSincePlan says it still is that object as it was (a folder with
// the same size and time of last change). A plan stored before the birth time and a link's
// target were recorded reads without them: the birth time is then not compared, and a link is
// never confirmed (it stays).
using CleanupPlanIdentity = scan::ObjectIdentity;

// A chosen item that a planned folder holds: the folder takes it with it, so it is not planned
// (nor removed or counted) alone, but sealed with its folder as its scan was confirmed when the
// plan was made. At the folder's own turn the executor finds it again on the open folder,
// without following a link, and holds the folder back when it is no longer that object as it was.
struct HeldCleanupItem {
    scan::ScanItemID id;
    std::string path;  // standardized absolute path, strictly below its folder's
    CleanupPlanIdentity identity;

    friend bool operator==(const HeldCleanupItem&, const HeldCleanupItem&) = default;
};

struct PlannedCleanupItem {
    scan::ScanItemID id;
    std::string path;  // standardized absolute path
    CleanupPlanIdentity identity;
    scan::ByteMeasurement allocatedBytes;
    scan::ReclaimableBytes reclaimableBytes;
    scan::ScanItemSource source;
    scan::DeletionMethod method = scan::DeletionMethod::Permanent;
    scan::DeletionRationale rationale = scan::DeletionRationale::Other;
    // The chosen items inside this folder, in path order; none for a file or when nothing was
    // chosen inside. Stored only when there are some.
    std::vector<HeldCleanupItem> heldItems;

    // The scan item rebuilt from the plan (exact logical size, allowed disposition, risk review).
    [[nodiscard]] scan::ScanItem scanItem() const;

    friend bool operator==(const PlannedCleanupItem&, const PlannedCleanupItem&) = default;
};

struct CapacitySummaryCodable {
    scan::ByteMeasurement logical;
    scan::ByteMeasurement allocated;
    scan::AggregateReclaimable reclaimable;

    [[nodiscard]] static CapacitySummaryCodable from(const scan::CapacitySummary& summary) {
        return {summary.logical, summary.allocated, summary.reclaimable};
    }
    [[nodiscard]] scan::CapacitySummary value() const { return {logical, allocated, reclaimable}; }

    friend bool operator==(const CapacitySummaryCodable&, const CapacitySummaryCodable&) = default;
};

class CleanupPlanFactory;

// A sealed plan. Nothing changes after the factory sealed it; the digest covers every other
// field. Equality compares the thirteen fields.
struct CleanupPlan {
    // "1.3": items carry the chosen items they hold (PlannedCleanupItem::heldItems).
    static constexpr std::string_view currentSchemaVersion = "1.3";

    std::string schemaVersion{currentSchemaVersion};
    CleanupPlanID id;
    PlanTime createdAt;
    PlanTime expiresAt;
    std::string caller;
    std::string sessionID;
    CleanupPlanScope scope = CleanupPlanScope::SmartClean;
    std::optional<std::string> pluginID;
    CleanupDestination destination = CleanupDestination::Permanent;
    std::vector<std::string> allowedRoots;
    std::vector<PlannedCleanupItem> items;
    CapacitySummaryCodable requestedCapacity;
    std::string digest;

    // Fails with unsupportedSchema (major version not "1"), tampered (digest differs), or
    // encoding (the plan cannot be written as JSON). A plan the factory sealed in this process
    // (or a copy) whose fields, digest included, are all still exactly as sealed (times compared
    // bit for bit) passes without being written and hashed again: its digest was computed from
    // those very fields. Any other plan is recomputed from scratch.
    [[nodiscard]] platform::Result<void, CleanupPlanError> validateDigest() const;

    // True when the plan was sealed by a version that seals the chosen items each folder holds
    // (schema 1.3 or later). An older plan says nothing of them, so its folders could take a
    // chosen item changed since its scan unchecked: the executor refuses it as expired.
    [[nodiscard]] bool sealsHeldItems() const;

    // True only for a plan that the factory made in this process (and its copies); a plan
    // read from JSON never is. Approvals are issued only for such plans.
    [[nodiscard]] bool isFromFactory() const noexcept { return m_fromFactory; }
    // True for a plan the factory sealed in this process (or a copy, or a record of it read back
    // by this process) while every field, digest included, is exactly as sealed (times bit for
    // bit): its requested capacity was then worked out by this code from these very items.
    [[nodiscard]] bool isAsSealed() const;

    friend bool operator==(const CleanupPlan& a, const CleanupPlan& b) {
        return a.schemaVersion == b.schemaVersion && a.id == b.id && a.createdAt == b.createdAt &&
               a.expiresAt == b.expiresAt && a.caller == b.caller && a.sessionID == b.sessionID && a.scope == b.scope &&
               a.pluginID == b.pluginID && a.destination == b.destination && a.allowedRoots == b.allowedRoots &&
               a.items == b.items && a.requestedCapacity == b.requestedCapacity && a.digest == b.digest;
    }

private:
    friend class CleanupPlanFactory;
    friend class CleanupPlanStore;  // hands out a stored copy of a plan as a plan read back
    // Computes the digest over the fields as they are and keeps them, with the bytes the digest
    // was taken over, as sealed.
    [[nodiscard]] platform::Result<void, CleanupPlanError> seal();
    // The whole plan's canonical bytes, digest included, made from the bytes the seal was taken
    // over: only while the plan is still exactly as sealed, else nothing.
    [[nodiscard]] std::optional<std::string> sealedBytes() const;

    bool m_fromFactory = false;
    // The fields as the factory sealed them, shared by every copy; see validateDigest.
    std::shared_ptr<const CleanupPlan> m_sealed;
    // The canonical payload the seal was taken over, and where its digest member goes.
    std::shared_ptr<const std::string> m_sealedPayload;
    std::size_t m_sealedDigestAt = 0;
};

struct CleanupPlanRecord {
    CleanupPlan plan;
    CleanupPlanState state = CleanupPlanState::Prepared;
    std::optional<CleanupPlanExecutionReceipt> receipt;
    std::optional<std::string> rejectionReason;

    friend bool operator==(const CleanupPlanRecord&, const CleanupPlanRecord&) = default;
};

struct CleanupPlanDigest {
    CleanupPlanDigest() = delete;

    // The canonical JSON bytes of fields 1 to 12 (everything but the digest): compact, keys in
    // byte order at every depth, "/" unescaped, UTF-8. Fails with encoding when a number is not
    // finite or a text is not valid UTF-8.
    [[nodiscard]] static platform::Result<std::string, CleanupPlanError> canonicalPayload(const CleanupPlan& plan);
    // SHA-256 of the canonical payload as 64 lower-case hexadecimal characters.
    [[nodiscard]] static platform::Result<std::string, CleanupPlanError> compute(const CleanupPlan& plan);
};

// True when the first non-empty piece of the version between dots is exactly "1".
[[nodiscard]] bool isSupportedSchemaVersion(std::string_view version);

// JSON forms (members in any order when read; unknown members ignored; null counts as missing).
[[nodiscard]] nlohmann::json toJson(const CleanupPlanIdentity& identity);
[[nodiscard]] nlohmann::json toJson(const HeldCleanupItem& item);
[[nodiscard]] nlohmann::json toJson(const PlannedCleanupItem& item);
[[nodiscard]] nlohmann::json toJson(const CapacitySummaryCodable& capacity);
// With the digest member; the payload form (without it) is what the digest covers.
[[nodiscard]] nlohmann::json toJson(const CleanupPlan& plan);
[[nodiscard]] nlohmann::json toJson(const CleanupPlanRecord& record);

[[nodiscard]] platform::Result<CleanupPlanIdentity> cleanupPlanIdentityFromJson(const nlohmann::json& json);
[[nodiscard]] platform::Result<HeldCleanupItem> heldCleanupItemFromJson(const nlohmann::json& json);
[[nodiscard]] platform::Result<PlannedCleanupItem> plannedCleanupItemFromJson(const nlohmann::json& json);
[[nodiscard]] platform::Result<CapacitySummaryCodable> capacitySummaryCodableFromJson(const nlohmann::json& json);
[[nodiscard]] platform::Result<CleanupPlan> cleanupPlanFromJson(const nlohmann::json& json);
[[nodiscard]] platform::Result<CleanupPlanRecord> cleanupPlanRecordFromJson(const nlohmann::json& json);

}  // namespace sorvi::cleanup
