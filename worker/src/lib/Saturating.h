/*
 * Adds two integers and returns the type's nearest limit when the sum does not fit.
 */
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

namespace sorvi::worker {

// Counters saturate instead of wrapping.
template <typename T>
[[nodiscard]] constexpr T saturatingAdd(T a, T b) noexcept {
    static_assert(std::is_integral_v<T>);
    T result{};
    if (__builtin_add_overflow(a, b, &result)) {
        if constexpr (std::is_signed_v<T>) {
            // Signed overflow needs two operands of the same sign, so b alone gives the direction:
            // in int8_t, -100 + -100 gives -128.
            return b < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
        } else {
            return std::numeric_limits<T>::max();
        }
    }
    return result;
}

}  // namespace sorvi::worker
