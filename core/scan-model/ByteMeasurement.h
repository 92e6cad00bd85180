#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sorvi::scan {

// A size and how sure it is: exact, estimated, or unavailable.
class ByteMeasurement {
public:
    enum class Kind { Exact, Estimated, Unavailable };

    ByteMeasurement() = default;  // unavailable

    [[nodiscard]] static ByteMeasurement exact(std::int64_t value) noexcept { return {Kind::Exact, value}; }
    [[nodiscard]] static ByteMeasurement estimated(std::int64_t value) noexcept { return {Kind::Estimated, value}; }
    [[nodiscard]] static ByteMeasurement unavailable() noexcept { return {}; }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    // The carried value of exact or estimated, negative values included; nothing for unavailable.
    [[nodiscard]] std::optional<std::int64_t> value() const noexcept;
    // The carried value when it is zero or more; nothing for unavailable or a negative value.
    [[nodiscard]] std::optional<std::int64_t> bytes() const noexcept;

    friend bool operator==(const ByteMeasurement&, const ByteMeasurement&) = default;

private:
    ByteMeasurement(Kind kind, std::int64_t value) noexcept : m_kind(kind), m_value(value) {}

    Kind m_kind = Kind::Unavailable;
    std::int64_t m_value = 0;  // always 0 when unavailable, so defaulted equality is by value
};

// The case names: "exact", "estimated", "unavailable".
[[nodiscard]] std::string_view caseName(ByteMeasurement::Kind kind) noexcept;

}  // namespace sorvi::scan
