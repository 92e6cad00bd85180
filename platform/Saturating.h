#pragma once

#include <concepts>
#include <limits>
#include <utility>

namespace sorvi::platform {

// a + b, held at the type's largest (or smallest) value instead of wrapping: byte and item
// totals that cannot be exact still order correctly and never turn negative.
template <std::integral T>
[[nodiscard]] constexpr T saturatingAdd(T a, T b) noexcept {
    T sum{};
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

// `value` as a `To`, held at To's largest (or smallest) value when it does not fit: the unsigned
// 64-bit counts the worker writes become the signed sizes the model keeps without turning negative.
template <std::integral To, std::integral From>
[[nodiscard]] constexpr To saturatingCast(From value) noexcept {
    if (std::cmp_greater(value, std::numeric_limits<To>::max())) return std::numeric_limits<To>::max();
    if (std::cmp_less(value, std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
    return static_cast<To>(value);
}

}  // namespace sorvi::platform
