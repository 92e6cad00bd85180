/*
 * Compares two records as tuples of references to their fields, given in the same order, and picks
 * each comparison from the field's static type. Optionals and vectors call fieldEqual again on
 * what they hold.
 */
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/scan-model/CanonicalText.h"

// Field-by-field equality of the report records: texts compare by canonical equivalence,
// absent equals only absent, numbers by value (NaN equals nothing), lists by length and
// pairwise equality.
namespace sorvi::scan::detail {

// For strings this non-template wins over the generic template, whose == would compare bytes.
inline bool fieldEqual(const std::string& a, const std::string& b) { return canonicallyEqual(a, b); }
// Declared before the bodies so that each can call the others: for std types, argument-dependent
// lookup would not find an overload declared later in this namespace.
template <typename T>
bool fieldEqual(const T& a, const T& b);
template <typename T>
bool fieldEqual(const std::optional<T>& a, const std::optional<T>& b);
template <typename T>
bool fieldEqual(const std::vector<T>& a, const std::vector<T>& b);

template <typename T>
bool fieldEqual(const T& a, const T& b) {
    return a == b;
}

template <typename T>
bool fieldEqual(const std::optional<T>& a, const std::optional<T>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a.has_value() || fieldEqual(*a, *b);
}

template <typename T>
bool fieldEqual(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!fieldEqual(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

template <typename... T>
bool fieldsEqual(const std::tuple<const T&...>& a, const std::tuple<const T&...>& b) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return (fieldEqual(std::get<I>(a), std::get<I>(b)) && ...);
    }(std::index_sequence_for<T...>{});
}

}  // namespace sorvi::scan::detail
