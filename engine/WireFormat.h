#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cleanup/CleanupPlan.h"
#include "core/scan-model/ScanProgress.h"
#include "engine/EngineCommand.h"
#include "engine/EngineEvent.h"
#include "engine/EngineResult.h"
#include "engine/SorviError.h"
#include "platform/Result.h"

namespace sorvi::engine {

// Version 1 of the wire format for command-line clients: one compact JSON envelope per engine
// event, keys sorted at every depth, dates as "YYYY-MM-DDThh:mm:ss.sssZ". Values of this file are
// built from engine values or read from JSON, never turned back into engine values. Pure; any
// thread.

// The flat form of an engine result: a discriminator and the members its case fills.
struct SorviWireResultV1 {
    std::string type;  // "capabilities", "version", "system_status", "analysis", "scan_items", "cleanup_plan", "cleanup_receipt"
    std::optional<SorviCapabilities> capabilities;
    std::optional<SorviVersionInfo> version;
    std::optional<SystemStatusResult> systemStatus;
    std::optional<AnalysisResult> analysis;
    std::optional<std::vector<ScanItemResult>> scanItems;
    std::optional<std::vector<CategorySummaryResult>> categorySummaries;
    std::optional<cleanup::CleanupPlan> cleanupPlan;
    std::optional<cleanup::CleanupPlanState> cleanupPlanState;
    std::optional<cleanup::CleanupPlanExecutionReceipt> cleanupReceipt;

    [[nodiscard]] static SorviWireResultV1 from(const EngineResult& result);
    friend bool operator==(const SorviWireResultV1&, const SorviWireResultV1&) = default;
};

// What an envelope carries: at most one member, chosen by the event kind.
struct SorviWirePayloadV1 {
    std::optional<ScannerBackend> backend;
    std::optional<scan::ScanProgress> progress;
    std::optional<SorviWireResultV1> result;
    std::optional<EngineWarning> warning;
    std::optional<AuthorizationRequirement> authorization;
    std::optional<cleanup::CleanupPlan> plan;
    std::optional<cleanup::CleanupPlanItemReceipt> itemReceipt;
    std::optional<EngineCompletion> completion;
    std::optional<SorviError> error;

    [[nodiscard]] static SorviWirePayloadV1 from(const EngineEventKind& kind);
    friend bool operator==(const SorviWirePayloadV1&, const SorviWirePayloadV1&) = default;
};

enum class SorviWireEventNameV1 { Accepted, Started, Progress, Items, Warning, AuthorizationRequired, PlanPrepared,
                                  ItemApplied, Completed, Cancelled, Failed };

[[nodiscard]] std::string_view rawValue(SorviWireEventNameV1 name) noexcept;
[[nodiscard]] std::optional<SorviWireEventNameV1> wireEventNameFromRawValue(std::string_view text) noexcept;

struct SorviWireEnvelopeV1 {
    static constexpr std::string_view currentSchemaVersion = "1.0";

    std::string schemaVersion;
    std::string requestID;
    std::string jobID;  // lower-case canonical UUID
    std::uint64_t sequence = 0;
    EngineTime timestamp;
    SorviWireEventNameV1 event = SorviWireEventNameV1::Accepted;
    SorviWirePayloadV1 payload;

    [[nodiscard]] static SorviWireEnvelopeV1 from(const EngineEvent& event);

    // Nothing when the schema version is "<major>.<minor>" with integer parts and major 1;
    // otherwise unsupported_schema ("Invalid schema version." or "Unsupported schema major
    // version."), not retryable.
    [[nodiscard]] std::optional<SorviError> validateSchema() const;

    friend bool operator==(const SorviWireEnvelopeV1&, const SorviWireEnvelopeV1&) = default;
};

struct SorviWireCoding {
    SorviWireCoding() = delete;

    // One line of JSON without a line break. Fails only when a number is not finite or a text
    // is not valid UTF-8 (nothing is written then).
    [[nodiscard]] static platform::Result<std::string> encode(const SorviWireEnvelopeV1& envelope);
    // Reads one envelope; does not check its schema version (validateSchema does). A timestamp
    // that is not "YYYY-MM-DDThh:mm:ss.sssZ" fails with "Expected an ISO-8601 timestamp.".
    [[nodiscard]] static platform::Result<SorviWireEnvelopeV1> decode(std::string_view text);

    // The timestamp form, truncated to the millisecond.
    [[nodiscard]] static std::string formatTimestamp(EngineTime time);
    [[nodiscard]] static std::optional<EngineTime> parseTimestamp(std::string_view text);
};

}  // namespace sorvi::engine
