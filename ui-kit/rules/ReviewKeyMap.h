#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sorvi::kit {

// The physical keys a review list reacts to; every other key is Other.
enum class ReviewKey { Down, Up, Space, Escape, Y, Other };

// Modifier flags as a bit set. On this platform the designed Command key is the Control key
// (Ctrl+Y previews), Option is Alt and Control is the Meta (Super) key.
enum class KeyModifier : unsigned {
    None = 0,
    Shift = 1u << 0,
    Control = 1u << 1,
    Option = 1u << 2,
    Command = 1u << 3,
    CapsLock = 1u << 4,
};

[[nodiscard]] constexpr unsigned operator|(KeyModifier a, KeyModifier b) noexcept {
    return static_cast<unsigned>(a) | static_cast<unsigned>(b);
}

// What a key press does to a review list.
struct ReviewKeyAction {
    enum class Kind { Highlight, Toggle, Preview, ClearHighlight, Ignore };
    Kind kind = Kind::Ignore;
    std::string id;  // the row identifier for Highlight, Toggle and Preview; empty otherwise

    friend bool operator==(const ReviewKeyAction&, const ReviewKeyAction&) = default;
};

// The key map of a review list, a pure function of its arguments. `ids` are the rows' identifiers
// top to bottom; the current position is the first row equal to `highlighted`. Down and Up move
// the highlight (stopping at the ends; without a position Down takes the first row and Up the
// last), Space toggles and Command+Y previews the highlighted row, Escape clears the highlight.
// Each needs exactly its modifiers (none, or Command alone for Y); anything else is Ignore, and an
// empty list ignores every key.
[[nodiscard]] ReviewKeyAction reviewKeyAction(ReviewKey key, unsigned modifiers, std::span<const std::string_view> ids,
                                              const std::optional<std::string>& highlighted);

enum class PreviewHandler { Present, Absent };

// Whether the window consumes the key after the action ran: highlight and toggle always, preview
// only when a preview handler exists; Escape passes on after clearing, Ignore passes on.
[[nodiscard]] bool reviewKeyConsumed(const ReviewKeyAction& action, PreviewHandler preview) noexcept;

// The highlight after the rows changed: kept when the new rows still hold it, else none.
[[nodiscard]] std::optional<std::string> highlightAfterRowsChanged(std::span<const std::string_view> ids,
                                                                   const std::optional<std::string>& highlighted);

}  // namespace sorvi::kit
