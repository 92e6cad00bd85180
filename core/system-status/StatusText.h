#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvi::status {

// "%.1f GB" of bytes / 2^30, such as "16.0 GB".
[[nodiscard]] std::string gigabytesText(double bytes);

// Reads an optional sign and decimal digits, nothing else.
[[nodiscard]] std::optional<std::int64_t> parseInteger(std::string_view text);
// Reads a plain decimal number ("85", "85.5", "-1.25"); nothing else may be in the text.
[[nodiscard]] std::optional<double> parseDecimal(std::string_view text);
[[nodiscard]] std::optional<std::uint64_t> parseUnsigned(std::string_view text);

}  // namespace sorvi::status
