#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/Result.h"

namespace sorvi::codingagents {

// Why a read of the editor's chat database failed. Equal when the cases are, and the details
// for ReadFailed.
class CursorChatFailure {
public:
    enum class Kind : std::uint8_t {
        ReadFailed,         // a statement could not be prepared or a step failed; detail = SQLite's message
        CannotOpen,         // the file could not be opened
        UnsupportedLayout,  // a table the reader needs is missing
        Cancelled,          // the caller's cancellation token was set (the task-cancellation error)
    };

    [[nodiscard]] static CursorChatFailure readFailed(std::string detail) { return {Kind::ReadFailed, std::move(detail)}; }
    [[nodiscard]] static CursorChatFailure cannotOpen() { return {Kind::CannotOpen, {}}; }
    [[nodiscard]] static CursorChatFailure unsupportedLayout() { return {Kind::UnsupportedLayout, {}}; }
    [[nodiscard]] static CursorChatFailure cancelled() { return {Kind::Cancelled, {}}; }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] const std::string& detail() const noexcept { return m_detail; }

    // The message in the language in force when it is read (never cached). Thread-safe.
    [[nodiscard]] std::string errorDescription() const;

    friend bool operator==(const CursorChatFailure& a, const CursorChatFailure& b) {
        return a.m_kind == b.m_kind && a.m_detail == b.m_detail;
    }

private:
    CursorChatFailure(Kind kind, std::string detail) : m_kind(kind), m_detail(std::move(detail)) {}

    Kind m_kind;
    std::string m_detail;
};

// A step without a value.
struct CursorChatDone {
    friend bool operator==(CursorChatDone, CursorChatDone) = default;
};

}  // namespace sorvi::codingagents
