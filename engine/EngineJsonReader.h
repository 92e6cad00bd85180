/*
 * Gives typed access to the keys of one JSON object and records where a fault occurred. read()
 * wraps the root in a Reader and passes it to the caller's body, which asks for fields by key.
 * Required getters go through required(), optional ones through member(), and nested objects get
 * Readers of their own with a longer dotted path. A Reader refers to the JSON rather than copying
 * it, so the document must outlive every Reader made from it.
 */
#pragma once

// A strict reader of the engine's JSON records, for the engine's own .cpp files. A fault stops
// the whole read: it is raised inside the reader and turned into a platform::Error at the
// boundary (read()), so no partial value ever leaves.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Result.h"

namespace sorvi::engine::jsonread {

// Thrown within the reader and caught by read(). path is the dotted key path, empty when the root
// itself is at fault.
struct ReadFailure {
    std::string path;
    std::string message;
};

class Reader {
public:
    // Checking for an object here lets every getter call find() by key without testing the type
    // again.
    Reader(const nlohmann::json& value, std::string path) : m_value(value), m_path(std::move(path)) {
        if (!m_value.is_object()) throw ReadFailure{m_path, "Expected to decode a dictionary but found something else."};
    }

    // key is relative to this object and join() adds the path. Callers rely on it not returning:
    // asInt64 ends with this call and has no return after it.
    [[noreturn]] void fail(const std::string& key, const std::string& message) const {
        throw ReadFailure{join(key), message};
    }

    // Treats an explicit null like a missing key, which is why required() reports both with the
    // same message. The pointer leads into the caller's JSON.
    [[nodiscard]] const nlohmann::json* member(const char* key) const {
        const auto it = m_value.find(key);
        if (it == m_value.end() || it->is_null()) return nullptr;
        return &*it;
    }
    [[nodiscard]] const nlohmann::json& required(const char* key) const {
        const auto* value = member(key);
        if (!value) fail(key, std::string("No value associated with key \"") + key + "\".");
        return *value;
    }

    [[nodiscard]] std::string string(const char* key) const { return asString(required(key), key); }
    [[nodiscard]] bool boolean(const char* key) const { return asBool(required(key), key); }
    [[nodiscard]] std::int64_t int64(const char* key) const { return asInt64(required(key), key); }
    [[nodiscard]] std::uint64_t uint64(const char* key) const {
        const auto& value = required(key);
        // nlohmann stores non-negative integers parsed from text as unsigned, so 7 passes while -1
        // and 7.0 fail.
        if (!value.is_number_unsigned()) fail(key, "Expected an unsigned 64-bit integer.");
        return value.get<std::uint64_t>();
    }
    [[nodiscard]] std::optional<std::string> optionalString(const char* key) const {
        const auto* value = member(key);
        return value ? std::optional<std::string>(asString(*value, key)) : std::nullopt;
    }
    [[nodiscard]] std::optional<bool> optionalBool(const char* key) const {
        const auto* value = member(key);
        return value ? std::optional<bool>(asBool(*value, key)) : std::nullopt;
    }
    [[nodiscard]] std::optional<std::int64_t> optionalInt64(const char* key) const {
        const auto* value = member(key);
        return value ? std::optional<std::int64_t>(asInt64(*value, key)) : std::nullopt;
    }
    [[nodiscard]] std::optional<double> optionalDouble(const char* key) const {
        const auto* value = member(key);
        if (!value) return std::nullopt;
        // Any JSON number will do: a percentage written as 42 reads as 42.0.
        if (!value->is_number()) fail(key, "Expected to decode Double but found something else.");
        return value->get<double>();
    }
    [[nodiscard]] std::vector<std::string> strings(const char* key) const {
        const auto& value = required(key);
        if (!value.is_array()) fail(key, "Expected to decode Array but found something else.");
        std::vector<std::string> out;
        // Elements are checked one by one, and a null among them fails as well. The reported path
        // names the array, not the index.
        for (const auto& element : value) out.push_back(asString(element, key));
        return out;
    }
    [[nodiscard]] Reader child(const char* key) const { return Reader(required(key), join(key)); }
    [[nodiscard]] std::optional<Reader> optionalChild(const char* key) const {
        const auto* value = member(key);
        return value ? std::optional<Reader>(Reader(*value, join(key))) : std::nullopt;
    }
    [[nodiscard]] std::vector<Reader> children(const char* key) const {
        const auto& value = required(key);
        if (!value.is_array()) fail(key, "Expected to decode Array but found something else.");
        std::vector<Reader> out;
        // Every element gets the same path without an index, so a fault in the name of any disk is
        // reported as "disks.name". An element that is not an object throws from the constructor.
        for (const auto& element : value) out.emplace_back(element, join(key));
        return out;
    }
    // Keeps two cases apart: a missing or null key gives nullopt, an empty array gives an empty
    // vector.
    [[nodiscard]] std::optional<std::vector<Reader>> optionalChildren(const char* key) const {
        if (!member(key)) return std::nullopt;
        return children(key);
    }
    [[nodiscard]] const nlohmann::json& value() const noexcept { return m_value; }
    [[nodiscard]] const std::string& path() const noexcept { return m_path; }

private:
    // At the root, "memory" stays "memory"; inside that child, "usedBytes" becomes
    // "memory.usedBytes".
    [[nodiscard]] std::string join(const std::string& key) const { return m_path.empty() ? key : m_path + "." + key; }
    [[nodiscard]] std::string asString(const nlohmann::json& value, const char* key) const {
        if (!value.is_string()) fail(key, "Expected to decode String but found something else.");
        return value.get<std::string>();
    }
    [[nodiscard]] bool asBool(const nlohmann::json& value, const char* key) const {
        if (!value.is_boolean()) fail(key, "Expected to decode Bool but found something else.");
        return value.get<bool>();
    }
    [[nodiscard]] std::int64_t asInt64(const nlohmann::json& value, const char* key) const {
        // is_number_integer() is also true for unsigned values, so those are excluded here and
        // left to the range check below.
        if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
        // Compared as unsigned before the cast: 9223372036854775807 passes, while
        // 9223372036854775808 would turn negative if cast and falls through to fail(). Fractional
        // numbers end there too.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(value.get<std::uint64_t>());
        }
        fail(key, "Expected a signed 64-bit integer.");
    }

    const nlohmann::json& m_value;
    std::string m_path;
};

// Runs `body` over the object and turns a fault into an Error{operation "read JSON"}.
template <typename T, typename Body>
[[nodiscard]] platform::Result<T> read(const nlohmann::json& value, Body&& body, std::string path = {}) {
    try {
        // The Reader is built inside the try because its constructor already throws when the root
        // is not an object. Only ReadFailure becomes an Error; any other exception passes through
        // to the caller.
        return body(Reader(value, std::move(path)));
    } catch (const ReadFailure& failure) {
        return platform::Error::make("read JSON", failure.message, failure.path);
    }
}

}  // namespace sorvi::engine::jsonread
