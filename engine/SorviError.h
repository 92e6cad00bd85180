#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvi::engine {

// What kind of failure an engine error is. The raw texts are the wire form (lower snake case),
// matched exactly.
enum class SorviErrorCode {
    InvalidRequest,
    UnsupportedSchema,
    AuthorizationRequired,
    FileSystem,
    IncompleteScan,
    PlanExpired,
    IdentityConflict,
    PartialExecution,
    Unsupported,
    Busy,
    Cancelled,
    Timeout,
    WorkerCrashed,
    ProtocolViolation,
    InternalError,
};

[[nodiscard]] std::string_view rawValue(SorviErrorCode code) noexcept;
[[nodiscard]] std::optional<SorviErrorCode> errorCodeFromRawValue(std::string_view text) noexcept;

// The engine's one error: a code, an English message for people, whether sending the same
// request again later may succeed, and the item it concerns (absent for the engine's own
// failures). An immutable value; safe to hand between threads.
class SorviError {
public:
    SorviError(SorviErrorCode code, std::string message, bool retryable, std::optional<std::string> itemID);

    [[nodiscard]] SorviErrorCode code() const noexcept { return m_code; }
    [[nodiscard]] const std::string& message() const noexcept { return m_message; }
    [[nodiscard]] bool retryable() const noexcept { return m_retryable; }
    [[nodiscard]] const std::optional<std::string>& itemID() const noexcept { return m_itemID; }
    // The text shown to people: exactly the message.
    [[nodiscard]] const std::string& errorDescription() const noexcept { return m_message; }

    // Code, message (byte for byte: the engine's texts are its own ASCII sentences), retryable
    // and item identifier; an absent identifier never equals a present one, even an empty one.
    friend bool operator==(const SorviError&, const SorviError&) = default;

private:
    SorviErrorCode m_code;
    std::string m_message;
    bool m_retryable;
    std::optional<std::string> m_itemID;
};

// The exit status of a command-line client. Not contiguous: 1 and 9 are unused, and a
// cancelled run ends as 130 like a shell's interrupted command.
enum class SorviExitCode : std::int32_t {
    Success = 0,
    InvalidInput = 2,
    AuthorizationRequired = 3,
    FileSystem = 4,
    IncompleteScan = 5,
    PlanConflict = 6,
    PartialExecution = 7,
    Unsupported = 8,
    InternalError = 10,
    Cancelled = 130,
};

[[nodiscard]] std::optional<SorviExitCode> exitCodeFromRawValue(std::int32_t value) noexcept;

// The exit status for an error; only its code counts. Never Success.
[[nodiscard]] SorviExitCode exitCodeFor(const SorviError& error) noexcept;

}  // namespace sorvi::engine
