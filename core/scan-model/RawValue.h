#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace sorvi::scan {

// Enumerations whose JSON and stored form is a bare string (the case name). Each such
// enumeration specialises RawValueTraits with its type name (for error messages) and the
// raw values of its cases in declared order; the enumerators must run 0, 1, 2 … in that order.
template <typename E>
struct RawValueTraits;

template <typename E>
concept RawValueEnum = std::is_enum_v<E> && requires {
    RawValueTraits<E>::typeName;
    RawValueTraits<E>::names;
};

template <RawValueEnum E>
[[nodiscard]] constexpr std::string_view rawValue(E value) noexcept {
    const auto index = static_cast<std::size_t>(value);
    return index < RawValueTraits<E>::names.size() ? RawValueTraits<E>::names[index] : std::string_view{};
}

// The case whose raw value equals `text` exactly (case-sensitive), or nothing.
template <RawValueEnum E>
[[nodiscard]] constexpr std::optional<E> fromRawValue(std::string_view text) noexcept {
    const auto& names = RawValueTraits<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == text) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}

// Every case in declared order.
template <RawValueEnum E>
[[nodiscard]] constexpr auto allCases() noexcept {
    std::array<E, RawValueTraits<E>::names.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        cases[i] = static_cast<E>(i);
    }
    return cases;
}

}  // namespace sorvi::scan
