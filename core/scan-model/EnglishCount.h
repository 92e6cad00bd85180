#pragma once

#include <concepts>
#include <string>
#include <string_view>

namespace sorvi::scan {

// English words that agree with a count: the singular for exactly one and the plural for every
// other count, zero included ("0 items", "1 item", "2 items"); the same goes for a verb that
// agrees with the counted noun ("1 location was", "2 locations were"). Chinese texts have no
// plural and keep their measure words. Pure; thread-safe.
struct EnglishCount {
    EnglishCount() = delete;

    // `one` for a count of exactly one, else `many`.
    template <std::integral Count>
    [[nodiscard]] static std::string noun(Count count, std::string_view one, std::string_view many) {
        return std::string(count == Count{1} ? one : many);
    }

    // "<count> <noun>", the count as a plain decimal integer: text(1, "item", "items") is
    // "1 item", text(3, "item", "items") is "3 items".
    template <std::integral Count>
    [[nodiscard]] static std::string text(Count count, std::string_view one, std::string_view many) {
        return std::to_string(count) + ' ' + noun(count, one, many);
    }
};

}  // namespace sorvi::scan
