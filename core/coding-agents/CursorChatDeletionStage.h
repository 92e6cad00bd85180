#pragma once

#include <cstdint>

namespace sorvi::codingagents {

// A stage of a conversation deletion with its own fraction, mapped onto one overall fraction:
// deleting rows fills 0.02–0.35, checking the file 0.35–0.95, releasing free pages sits at 0.97.
struct CursorChatDeletionStage {
    enum class Kind : std::uint8_t { Deleting, Checking, Releasing };

    Kind kind = Kind::Deleting;
    double progress = 0.0;  // the stage's own fraction; 0 for Releasing

    [[nodiscard]] static constexpr CursorChatDeletionStage deleting(double f) { return {Kind::Deleting, f}; }
    [[nodiscard]] static constexpr CursorChatDeletionStage checking(double f) { return {Kind::Checking, f}; }
    [[nodiscard]] static constexpr CursorChatDeletionStage releasing() { return {Kind::Releasing, 0.0}; }

    [[nodiscard]] constexpr double fraction() const noexcept {
        switch (kind) {
        case Kind::Deleting: return 0.02 + progress * 0.33;
        case Kind::Checking: return 0.35 + progress * 0.6;
        case Kind::Releasing: return 0.97;
        }
        return 0.0;
    }

    friend constexpr bool operator==(const CursorChatDeletionStage&, const CursorChatDeletionStage&) = default;
};

}  // namespace sorvi::codingagents
