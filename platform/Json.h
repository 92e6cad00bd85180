#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/JsonFwd.h"
#include "platform/Result.h"

namespace sorvi::platform::json {

struct ParseLimits {
    // Objects and arrays nested deeper than this are refused (the top-level value is depth 1).
    std::size_t maxDepth = 256;
};

// Parses one JSON text (RFC 8259) strictly:
//  - the text must be valid UTF-8 (also inside strings); a byte-order mark is refused;
//  - escapes must be well formed, and a \u escape of a lone surrogate is refused;
//  - an object with two members of the same name is refused;
//  - integers keep their exact value: negative ones as int64, others as uint64; an integer
//    that fits neither is refused rather than rounded to a double; a fraction or exponent
//    that overflows a double is refused;
//  - NaN, Infinity, comments, trailing commas and anything after the value are refused.
// The first fault is reported as Error{operation "parse JSON"} whose message starts with
// "line L, column C: " (both 1-based; the column counts bytes from the start of the line).
// Pure function; thread-safe.
[[nodiscard]] Result<Json> parseStrict(std::string_view text, const ParseLimits& limits = {});

// The same for text other programs write (their logs and transcripts), which is read, never
// stored: a member named twice takes the last value, and an integer beyond 64 bits reads as
// the nearest double. Everything else parseStrict refuses stays refused.
[[nodiscard]] Result<Json> parseLenient(std::string_view text, const ParseLimits& limits = {});

// The canonical byte form: compact, keys in byte order, "/" not escaped, non-ASCII written as
// UTF-8 bytes, control characters escaped (\n, \t, …, \u001f). Refused (an error, nothing
// written) when a string or key is not valid UTF-8, a number is NaN or infinite, or the value
// holds binary data. Thread-safe.
[[nodiscard]] Result<std::string> writeCanonical(const Json& value);

// Like writeCanonical, but indented by two spaces and ending with one newline, for files a
// person may read.
[[nodiscard]] Result<std::string> writePretty(const Json& value);

// Typed readers of one member of an object. Each fails with a message naming the key when the
// value is not an object, the member is missing, or it has another type or an out-of-range
// value (operation "read JSON", path = key). The integer readers also take a number written
// with a fraction or exponent when its value is whole and at most 2^53 in magnitude ("5.0",
// "5e0"): such a value is exact, and peers write whole counts that way; "5.5" is refused.
[[nodiscard]] Result<std::int64_t> readInt64(const Json& object, std::string_view key);
[[nodiscard]] Result<std::uint64_t> readUInt64(const Json& object, std::string_view key);
// Accepts integers too; refuses anything not finite.
[[nodiscard]] Result<double> readDouble(const Json& object, std::string_view key);
[[nodiscard]] Result<std::string> readString(const Json& object, std::string_view key);
[[nodiscard]] Result<bool> readBool(const Json& object, std::string_view key);
// The member itself when it is an object / an array; the pointer stays valid while `object` lives.
[[nodiscard]] Result<const Json*> readObject(const Json& object, std::string_view key);
[[nodiscard]] Result<const Json*> readArray(const Json& object, std::string_view key);

// The same rules applied to one value (an array element, a member already found); `key`
// names the value in the error's path.
[[nodiscard]] Result<std::int64_t> asInt64(const Json& value, std::string_view key);
[[nodiscard]] Result<std::uint64_t> asUInt64(const Json& value, std::string_view key);
[[nodiscard]] Result<double> asDouble(const Json& value, std::string_view key);
[[nodiscard]] Result<std::string> asString(const Json& value, std::string_view key);
[[nodiscard]] Result<bool> asBool(const Json& value, std::string_view key);

// Optional variants: a missing member or an explicit null is std::nullopt; a member of the
// wrong type is still an error.
[[nodiscard]] Result<std::optional<std::int64_t>> readOptionalInt64(const Json& object, std::string_view key);
[[nodiscard]] Result<std::optional<std::uint64_t>> readOptionalUInt64(const Json& object, std::string_view key);
[[nodiscard]] Result<std::optional<double>> readOptionalDouble(const Json& object, std::string_view key);
[[nodiscard]] Result<std::optional<std::string>> readOptionalString(const Json& object, std::string_view key);
[[nodiscard]] Result<std::optional<bool>> readOptionalBool(const Json& object, std::string_view key);
// The member itself, of any type; missing or null is an error ("missing member").
[[nodiscard]] Result<const Json*> readMember(const Json& object, std::string_view key);
// The member itself, or nullptr when it is missing or null; any type.
[[nodiscard]] Result<const Json*> readOptionalMember(const Json& object, std::string_view key);
// The member when it is an array, or nullptr when it is missing or null.
[[nodiscard]] Result<const Json*> readOptionalArray(const Json& object, std::string_view key);

// Lenient lookups, for documents that other programs write and change at will, where a member
// of an unexpected type only means that the fact is not given: the member of any type, null
// included (nullptr when `object` is not an object or has no such member), and the member's
// text (nothing unless it is a string).
[[nodiscard]] const Json* findMember(const Json& object, std::string_view key);
[[nodiscard]] std::optional<std::string> findString(const Json& object, std::string_view key);

// Writes `value` under `key`, or removes the key when `value` is empty, so optional fields are
// omitted rather than written as null. `object` must be an object or null.
template <typename T>
void setOptional(Json& object, std::string_view key, const std::optional<T>& value) {
    if (value) {
        object[std::string(key)] = *value;
    } else if (object.is_object()) {
        object.erase(std::string(key));
    }
}

}  // namespace sorvi::platform::json
