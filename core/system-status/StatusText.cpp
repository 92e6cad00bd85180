#include "core/system-status/StatusText.h"

#include <charconv>

#include <fmt/format.h>

#include "platform/TextFields.h"

namespace sorvi::status {

std::string gigabytesText(double bytes) {
    // fmt, not snprintf: the C library's number locale (which the toolkit sets from the user's
    // environment) must not turn the full stop into a comma.
    return fmt::format("{:.1f} GB", bytes / 1073741824.0);
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    return platform::parseWholeNumber(text, value) ? std::optional(value) : std::nullopt;
}

std::optional<std::uint64_t> parseUnsigned(std::string_view text) {
    std::uint64_t value = 0;
    return platform::parseWholeNumber(text, value) ? std::optional(value) : std::nullopt;
}

std::optional<double> parseDecimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace sorvi::status
