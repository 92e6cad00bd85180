#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace sorvi::platform {

// One value of a property list (XML or binary), copied out of the parser into plain C++ values.
// Dictionaries keep their keys in the order the file gives them.
class PropertyListValue {
public:
    enum class Type { Dictionary, Array, String, Boolean, Integer, Real, Date, Data, Uid };

    PropertyListValue() = default;  // an empty dictionary

    [[nodiscard]] static PropertyListValue string(std::string text);
    [[nodiscard]] static PropertyListValue boolean(bool value);
    [[nodiscard]] static PropertyListValue integer(std::int64_t value);
    [[nodiscard]] static PropertyListValue real(double value);
    // Seconds since the Unix epoch.
    [[nodiscard]] static PropertyListValue date(double secondsSinceUnixEpoch);
    [[nodiscard]] static PropertyListValue data(std::string bytes);
    [[nodiscard]] static PropertyListValue uid(std::uint64_t value);
    [[nodiscard]] static PropertyListValue array(std::vector<PropertyListValue> elements);
    [[nodiscard]] static PropertyListValue dictionary();

    [[nodiscard]] Type type() const noexcept { return m_type; }

    // The text of a string, or nothing for any other type.
    [[nodiscard]] const std::string* stringValue() const noexcept;
    [[nodiscard]] std::optional<bool> booleanValue() const noexcept;
    // Integers as the file stores them (libplist keeps them as 64-bit two's complement).
    [[nodiscard]] std::optional<std::int64_t> integerValue() const noexcept;
    [[nodiscard]] std::optional<double> realValue() const noexcept;
    [[nodiscard]] std::optional<double> dateValue() const noexcept;
    // The bytes of data (and the text of a string); empty for other types.
    [[nodiscard]] const std::string& dataBytes() const noexcept;
    [[nodiscard]] std::uint64_t uidValue() const noexcept;

    // Array elements, or the values of a dictionary in key order.
    [[nodiscard]] const std::vector<PropertyListValue>& elements() const noexcept { return m_elements; }
    // The keys of a dictionary, parallel to elements(); empty for every other type.
    [[nodiscard]] const std::vector<std::string>& keys() const noexcept { return m_keys; }

    // The value under `key` of a dictionary (the first when a key repeats); nothing for a
    // missing key or a value that is not a dictionary.
    [[nodiscard]] const PropertyListValue* member(std::string_view key) const noexcept;
    // Adds a member to a dictionary (for building values in tests and writers).
    void addMember(std::string key, PropertyListValue value);

private:
    Type m_type = Type::Dictionary;
    bool m_boolean = false;
    std::int64_t m_integer = 0;
    double m_real = 0;
    std::string m_text;
    std::vector<std::string> m_keys;
    std::vector<PropertyListValue> m_elements;
};

struct PropertyListLimits {
    // Larger inputs are refused before parsing (error code EFBIG).
    std::size_t maxBytes = 4u * 1024u * 1024u;
    // Containers nested deeper than this are refused (error code ELOOP), so a hostile file can
    // never exhaust the stack of the conversion.
    std::size_t maxDepth = 128;
};

// Parses XML or binary property-list bytes (libplist). Fails (operation "plist") for bytes
// that are neither format, too large or nested too deeply. Thread-safe.
[[nodiscard]] Result<PropertyListValue> parsePropertyList(std::string_view bytes, const PropertyListLimits& limits = {});

// Reads the regular file at `path` (opened without following a final symbolic link and never
// blocking on a FIFO) and parses it; a file above the size cap fails with EFBIG unread.
[[nodiscard]] Result<PropertyListValue> readPropertyListFile(std::string_view path,
                                                              const PropertyListLimits& limits = {});

enum class PropertyListFormat { Xml, Binary };

// Writes a value as an XML or binary property list (libplist). Fails only when libplist
// cannot encode the value.
[[nodiscard]] Result<std::string> serializePropertyList(const PropertyListValue& value, PropertyListFormat format);

}  // namespace sorvi::platform
