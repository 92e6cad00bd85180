#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "core/coding-agents/CursorChatFailure.h"

namespace sorvi::codingagents {

// Why deleting conversations, or releasing the room they held, stopped. Equal when the cases
// are, and the details for the three cases that carry one.
class CursorChatDeletionFailure {
public:
    enum class Kind : std::uint8_t {
        NotReleased,         // rows are gone, but the free pages were not handed back; detail says why
        VerificationFailed,  // a check failed; detail names it
        Failed,              // the work could not finish; detail says why
        InUse,               // the editor or another program holds the database
        LowSpace,            // the volume fell below the free-space floor
    };

    [[nodiscard]] static CursorChatDeletionFailure notReleased(std::string d) { return {Kind::NotReleased, std::move(d)}; }
    [[nodiscard]] static CursorChatDeletionFailure verificationFailed(std::string d) { return {Kind::VerificationFailed, std::move(d)}; }
    [[nodiscard]] static CursorChatDeletionFailure failed(std::string d) { return {Kind::Failed, std::move(d)}; }
    [[nodiscard]] static CursorChatDeletionFailure inUse() { return {Kind::InUse, {}}; }
    [[nodiscard]] static CursorChatDeletionFailure lowSpace() { return {Kind::LowSpace, {}}; }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] const std::string& detail() const noexcept { return m_detail; }

    // The message shown to the user, in the language in force when it is read. Thread-safe.
    [[nodiscard]] std::string errorDescription() const;

    friend bool operator==(const CursorChatDeletionFailure& a, const CursorChatDeletionFailure& b) {
        return a.m_kind == b.m_kind && a.m_detail == b.m_detail;
    }

private:
    CursorChatDeletionFailure(Kind kind, std::string detail) : m_kind(kind), m_detail(std::move(detail)) {}

    Kind m_kind;
    std::string m_detail;
};

// What can stop a deletion: one of its own failures, or a read failure of the database
// (CannotOpen when the read-write connection cannot be opened, ReadFailed when a statement fails).
using CursorChatDeletionError = std::variant<CursorChatDeletionFailure, CursorChatFailure>;

// The message of either kind of error, in the language in force.
[[nodiscard]] std::string errorDescription(const CursorChatDeletionError& error);

}  // namespace sorvi::codingagents
