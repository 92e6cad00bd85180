#pragma once

#include <concepts>
#include <limits>

namespace sorvi::platform {

// a + b, held at the type's largest (or smallest) value instead of wrapping: byte and item
// totals that cannot be exact still order correctly and never turn negative.
template <std::integral T>
[[nodiscard]] constexpr T saturatingAdd(T a, T b) noexcept {
    T sum{};
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

}  // namespace sorvi::platform
