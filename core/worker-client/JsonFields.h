/*
 * Reads typed values out of parsed JSON and throws on the first one of the wrong kind, so a
 * decoder never goes on with a half-valid field. The readers that take an object and a key look it
 * up through `member`, which treats a missing key and null alike, then hand the value to a strict
 * converter. What absence means is left to the reader chosen: an empty optional, an empty list or
 * an error. The list and object readers call back into a decoder for each nested object, and its
 * exceptions pass straight through.
 */
#pragma once

// Internal to this folder: strict field readers shared by the report and payload decoders.
// They throw JsonFieldError, which the public decoders turn into a Result at their boundary.

#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sorvi::workerclient::json {

class JsonFieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The pointer refers into `object`, so it holds only while that value lives unchanged. On a value
// that is not an object `find` gives the end, so every key looks missing; `requireObject` has to
// come first where that must be an error.
inline const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

// Being [[noreturn]] lets the converters end with this call and no return value.
[[noreturn]] inline void wrongKind(const char* key, const char* expected) {
    throw JsonFieldError(std::string("value of \"") + key + "\" is not " + expected);
}

inline void requireObject(const nlohmann::json& value, const char* what) {
    if (!value.is_object()) {
        throw JsonFieldError(std::string(what) + " is not a JSON object");
    }
}

inline std::int64_t asInteger(const nlohmann::json& value, const char* key) {
    // The library also counts unsigned values as integers, so they are excluded here and get their
    // own range check below.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        // 9223372036854775807 passes; 9223372036854775808 is one too many and throws instead of
        // wrapping to a negative number.
        if (u <= static_cast<std::uint64_t>(INT64_MAX)) {
            return static_cast<std::int64_t>(u);
        }
        wrongKind(key, "a 64-bit integer");
    }
    if (value.is_number_float()) {
        // Whole numbers written as floats are accepted: 5.0 gives 5, while 5.5 throws. The range
        // is tested before the cast, because casting a double that does not fit is undefined
        // behaviour.
        const double d = value.get<double>();
        // 2^63 is exactly representable; every whole double below it and >= -2^63 fits.
        if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
            return static_cast<std::int64_t>(d);
        }
    }
    wrongKind(key, "a 64-bit integer");
}

inline std::uint64_t asUnsigned(const nlohmann::json& value, const char* key) {
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>();
    }
    // A number can be stored as signed though it is not negative, as when the JSON was built from
    // an int; -1 falls through to the error.
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The upper bound is 2^64 and is itself excluded, as the largest value that fits is one
        // less.
        if (std::isfinite(d) && std::trunc(d) == d && d >= 0 && d < 18446744073709551616.0) {
            return static_cast<std::uint64_t>(d);
        }
    }
    wrongKind(key, "an unsigned 64-bit integer");
}

inline double asNumber(const nlohmann::json& value, const char* key) {
    if (!value.is_number()) {
        wrongKind(key, "a number");
    }
    // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
    return value.get<double>();
}

inline std::optional<std::string> optText(const nlohmann::json& object, const char* key) {
    const auto* v = member(object, key);
    if (v == nullptr) {
        return std::nullopt;
    }
    if (!v->is_string()) {
        wrongKind(key, "a string");
    }
    return v->get<std::string>();
}

inline std::optional<std::int64_t> optInteger(const nlohmann::json& object, const char* key) {
    const auto* v = member(object, key);
    return v == nullptr ? std::nullopt : std::optional<std::int64_t>(asInteger(*v, key));
}

inline std::optional<std::uint64_t> optUnsigned(const nlohmann::json& object, const char* key) {
    const auto* v = member(object, key);
    return v == nullptr ? std::nullopt : std::optional<std::uint64_t>(asUnsigned(*v, key));
}

// For required members: a missing key or null fails.
template <typename T>
T required(std::optional<T> value, const char* key) {
    // Wraps one of the optional readers, as in required(optText(object, "name"), "name"). A value
    // of the wrong kind has already thrown by then, so only absence is reported here.
    if (!value) {
        throw JsonFieldError(std::string("missing \"") + key + "\"");
    }
    return std::move(*value);
}

inline std::optional<double> optNumber(const nlohmann::json& object, const char* key) {
    const auto* v = member(object, key);
    return v == nullptr ? std::nullopt : std::optional<double>(asNumber(*v, key));
}

inline std::optional<bool> optFlag(const nlohmann::json& object, const char* key) {
    const auto* v = member(object, key);
    if (v == nullptr) {
        return std::nullopt;
    }
    if (!v->is_boolean()) {
        wrongKind(key, "true or false");
    }
    return v->get<bool>();
}

inline std::optional<std::vector<double>> optNumberList(const nlohmann::json& object, const char* key) {
    const auto* v = member(object, key);
    if (v == nullptr) {
        return std::nullopt;
    }
    if (!v->is_array()) {
        wrongKind(key, "an array of numbers");
    }
    std::vector<double> out;
    out.reserve(v->size());
    for (const auto& element : *v) {
        // One element that is not a number, null included, fails the whole list.
        out.push_back(asNumber(element, key));
    }
    return out;
}

// The result type is whatever `decode` returns for an object; `decode` gets the nested object, not
// the outer one.
template <typename Decode>
auto optObject(const nlohmann::json& object, const char* key, Decode decode) -> std::optional<decltype(decode(object))> {
    const auto* v = member(object, key);
    if (v == nullptr) {
        return std::nullopt;
    }
    requireObject(*v, key);
    return decode(*v);
}

template <typename Decode>
auto objectList(const nlohmann::json& value, const char* key, Decode decode) -> std::vector<decltype(decode(value))> {
    if (!value.is_array()) {
        wrongKind(key, "an array");
    }
    std::vector<decltype(decode(value))> out;
    out.reserve(value.size());
    for (const auto& element : value) {
        // Checked before decoding, since a null or a number would otherwise look like an object
        // with no members. The error names the list's key, not the element's position.
        requireObject(element, key);
        out.push_back(decode(element));
    }
    return out;
}

// Missing or null gives an empty list.
template <typename Decode>
auto listOrEmpty(const nlohmann::json& object, const char* key, Decode decode) -> std::vector<decltype(decode(object))> {
    const auto* v = member(object, key);
    if (v == nullptr) {
        return {};
    }
    return objectList(*v, key, decode);
}

// Keeps a missing list apart from an empty one: no key gives nullopt, [] gives an empty vector.
template <typename Decode>
auto optList(const nlohmann::json& object, const char* key, Decode decode)
    -> std::optional<std::vector<decltype(decode(object))>> {
    const auto* v = member(object, key);
    if (v == nullptr) {
        return std::nullopt;
    }
    return objectList(*v, key, decode);
}

// Only absence or null is an error here; an empty array is accepted.
template <typename Decode>
auto requiredList(const nlohmann::json& object, const char* key, Decode decode) -> std::vector<decltype(decode(object))> {
    const auto* v = member(object, key);
    if (v == nullptr) {
        throw JsonFieldError(std::string("missing \"") + key + "\"");
    }
    return objectList(*v, key, decode);
}

}  // namespace sorvi::workerclient::json
