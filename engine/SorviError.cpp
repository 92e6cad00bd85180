/*
 * Translates the engine's error codes to their wire texts and back, and reduces an error to the
 * exit status of a command-line client. Both text directions share one table indexed by the code's
 * numeric value, so the table order is the mapping itself. Exit statuses go through switches
 * instead, because their numbers have gaps and several codes share one status.
 */
#include "engine/SorviError.h"

#include <utility>

namespace sorvi::engine {

namespace {

// Entries stand in the order of SorviErrorCode's enumerators: Busy is the tenth, value 9, and
// finds "busy" at index 9. Inserting or moving an enumerator means changing the same place here.
constexpr std::array<std::string_view, 15> kErrorCodeTexts{
    "invalid_request", "unsupported_schema", "authorization_required", "file_system",  "incomplete_scan",
    "plan_expired",    "identity_conflict",  "partial_execution",      "unsupported",  "busy",
    "cancelled",       "timeout",            "worker_crashed",         "protocol_violation", "internal_error"};

}  // namespace

std::string_view rawValue(SorviErrorCode code) noexcept {
    return kErrorCodeTexts[static_cast<std::size_t>(code)];
}

std::optional<SorviErrorCode> errorCodeFromRawValue(std::string_view text) noexcept {
    for (std::size_t i = 0; i < kErrorCodeTexts.size(); ++i) {
        if (kErrorCodeTexts[i] == text) return static_cast<SorviErrorCode>(i);
    }
    return std::nullopt;
}

SorviError::SorviError(SorviErrorCode code, std::string message, bool retryable, std::optional<std::string> itemID)
    : m_code(code), m_message(std::move(message)), m_retryable(retryable), m_itemID(std::move(itemID)) {}

// A plain cast would accept numbers that name no status; here 1 or 9 gives nullopt.
std::optional<SorviExitCode> exitCodeFromRawValue(std::int32_t value) noexcept {
    switch (value) {
    case 0: return SorviExitCode::Success;
    case 2: return SorviExitCode::InvalidInput;
    case 3: return SorviExitCode::AuthorizationRequired;
    case 4: return SorviExitCode::FileSystem;
    case 5: return SorviExitCode::IncompleteScan;
    case 6: return SorviExitCode::PlanConflict;
    case 7: return SorviExitCode::PartialExecution;
    case 8: return SorviExitCode::Unsupported;
    case 10: return SorviExitCode::InternalError;
    case 130: return SorviExitCode::Cancelled;
    default: return std::nullopt;
    }
}

SorviExitCode exitCodeFor(const SorviError& error) noexcept {
    switch (error.code()) {
    case SorviErrorCode::InvalidRequest:
    case SorviErrorCode::UnsupportedSchema: return SorviExitCode::InvalidInput;
    case SorviErrorCode::AuthorizationRequired: return SorviExitCode::AuthorizationRequired;
    case SorviErrorCode::FileSystem: return SorviExitCode::FileSystem;
    case SorviErrorCode::IncompleteScan: return SorviExitCode::IncompleteScan;
    case SorviErrorCode::PlanExpired:
    case SorviErrorCode::IdentityConflict: return SorviExitCode::PlanConflict;
    case SorviErrorCode::PartialExecution: return SorviExitCode::PartialExecution;
    case SorviErrorCode::Unsupported: return SorviExitCode::Unsupported;
    case SorviErrorCode::Cancelled: return SorviExitCode::Cancelled;
    case SorviErrorCode::Busy:
    case SorviErrorCode::Timeout:
    case SorviErrorCode::WorkerCrashed:
    case SorviErrorCode::ProtocolViolation:
    case SorviErrorCode::InternalError: return SorviExitCode::InternalError;
    }
    // Reached when the code holds a number outside the enumerators; leaving out a default label
    // lets compilers warn about an enumerator without a case.
    return SorviExitCode::InternalError;
}

}  // namespace sorvi::engine
