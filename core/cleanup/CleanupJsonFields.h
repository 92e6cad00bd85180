/*
 * Reads typed members out of nlohmann::json objects and reports faults as platform::Error values.
 * The member readers find the value through member and check its JSON type before converting it,
 * since get throws on a type it cannot convert. Enum members go on to rawValue, which maps the
 * text to an enumerator, and nested values go to scan::fromJson. Only optionalString turns an
 * absent member into a successful result.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/scan-model/RawValue.h"
#include "core/scan-model/ScanItemJson.h"
#include "platform/Result.h"

// Small readers shared by the JSON forms of this folder. A member given as null counts as
// missing; every failure names the member.
namespace sorvi::cleanup::jsonfields {

[[nodiscard]] inline platform::Error missing(std::string_view key) {
    return platform::Error::make("read JSON", "missing member", std::string(key));
}

[[nodiscard]] inline platform::Error wrongType(std::string_view key, std::string_view expected) {
    return platform::Error::make("read JSON", "expected " + std::string(expected), std::string(key));
}

// The pointer leads into object itself, so it holds only while object lives and the member is not
// erased. A successful result is never a null pointer, which lets the other readers dereference it
// without a check.
[[nodiscard]] inline platform::Result<const nlohmann::json*> member(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return wrongType(key, "an object around the member");
    auto it = object.find(std::string(key));
    if (it == object.end() || it->is_null()) return missing(key);
    return &*it;
}

[[nodiscard]] inline platform::Result<std::string> string(const nlohmann::json& object, std::string_view key) {
    auto value = member(object, key);
    if (!value) return value.error();
    if (!(*value)->is_string()) return wrongType(key, "a string");
    return (*value)->get<std::string>();
}

// Missing and null both give an empty optional, but a value of another type, such as 5, is an
// error.
[[nodiscard]] inline platform::Result<std::optional<std::string>> optionalString(const nlohmann::json& object,
                                                                                 std::string_view key) {
    auto value = member(object, key);
    if (!value) return std::optional<std::string>{};
    if (!(*value)->is_string()) return wrongType(key, "a string");
    return std::optional<std::string>((*value)->get<std::string>());
}

[[nodiscard]] inline platform::Result<std::int64_t> int64(const nlohmann::json& object, std::string_view key) {
    auto value = member(object, key);
    if (!value) return value.error();
    const nlohmann::json& v = **value;
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
    // nlohmann::json parses a non-negative integer as unsigned, so 5 arrives here and -5 in the
    // branch above. The bound keeps the cast in range: 9223372036854775807 passes and
    // 9223372036854775808 is refused. A float such as 5.0 matches neither branch.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
        return static_cast<std::int64_t>(v.get<std::uint64_t>());
    }
    return wrongType(key, "a signed 64-bit integer");
}

// Integers pass as well, so 3 reads as 3.0; one beyond 2^53 may be rounded.
[[nodiscard]] inline platform::Result<double> number(const nlohmann::json& object, std::string_view key) {
    auto value = member(object, key);
    if (!value) return value.error();
    if (!(*value)->is_number()) return wrongType(key, "a number");
    return (*value)->get<double>();
}

[[nodiscard]] inline platform::Result<bool> boolean(const nlohmann::json& object, std::string_view key) {
    auto value = member(object, key);
    if (!value) return value.error();
    if (!(*value)->is_boolean()) return wrongType(key, "a boolean");
    return (*value)->get<bool>();
}

// Takes the value itself, not the object around it; key serves only the error.
template <scan::RawValueEnum E>
[[nodiscard]] platform::Result<E> rawValue(const nlohmann::json& value, std::string_view key) {
    if (!value.is_string()) return wrongType(key, std::string("a ") + std::string(scan::RawValueTraits<E>::typeName));
    auto parsed = scan::fromRawValue<E>(value.get_ref<const std::string&>());
    if (!parsed) {
        return platform::Error::make("read JSON", "unknown " + std::string(scan::RawValueTraits<E>::typeName) + " \"" +
                                                      value.get<std::string>() + "\"",
                                     std::string(key));
    }
    return *parsed;
}

template <scan::RawValueEnum E>
[[nodiscard]] platform::Result<E> rawMember(const nlohmann::json& object, std::string_view key) {
    auto value = member(object, key);
    if (!value) return value.error();
    return rawValue<E>(**value, key);
}

// A nested value read with the scan model's readers.
template <typename T>
[[nodiscard]] platform::Result<T> scanMember(const nlohmann::json& object, std::string_view key) {
    auto value = member(object, key);
    if (!value) return value.error();
    auto read = scan::fromJson<T>(**value);
    if (!read) {
        platform::Error error = read.error();
        // Puts the outer member in front: a fault at "value" inside "size" is reported at
        // "size.value".
        error.path = error.path.empty() ? std::string(key) : std::string(key) + "." + error.path;
        return error;
    }
    return read;
}

}  // namespace sorvi::cleanup::jsonfields
