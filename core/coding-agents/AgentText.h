#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sorvi::codingagents {

// Small text rules shared by the transcript and chat readers. Pure; thread-safe. Texts are UTF-8;
// a byte that does not decode counts as an ordinary character.
struct AgentText {
    AgentText() = delete;

    // Without Unicode white space and line breaks (the White_Space property) at either end.
    [[nodiscard]] static std::string trimmed(std::string_view text);

    // Without tabs and space separators (general category Zs) at either end; line breaks stay.
    [[nodiscard]] static std::string trimmedHorizontal(std::string_view text);

    // The first non-empty line, split at LF, VT, FF, CR, U+0085, U+2028 and U+2029.
    [[nodiscard]] static std::string_view firstLine(std::string_view text);

    // The number of user-perceived characters (extended grapheme clusters).
    [[nodiscard]] static std::size_t characterCount(std::string_view text);

    // The text unchanged when it has at most `limit` characters, else its first `limit`
    // characters followed by "…".
    [[nodiscard]] static std::string shortened(std::string_view text, std::size_t limit);

    // An internet date-time (RFC 3339: "2025-01-31T12:00:00Z", "…T12:00:00.123+02:00"), with or
    // without fractional seconds; nothing for anything else.
    [[nodiscard]] static std::optional<std::chrono::system_clock::time_point> internetDate(std::string_view text);
};

}  // namespace sorvi::codingagents
