#include "core/system-status/StatusText.h"

#include <charconv>

#include <fmt/format.h>

#include "platform/TextFields.h"

namespace sorvi::status {
namespace {

// Length of a white-space sequence that starts at `text[i]` (0 when there is none).
std::size_t spaceAt(std::string_view text, std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') return 1;
    if (text.substr(i, 2) == "\xC2\xA0" || text.substr(i, 2) == "\xC2\x85") return 2;
    if (text.substr(i, 3) == "\xE2\x80\xA8" || text.substr(i, 3) == "\xE2\x80\xA9") return 3;
    return 0;
}

std::size_t spaceEndingAt(std::string_view text, std::size_t end) {
    for (std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
        if (end >= n && spaceAt(text, end - n) == n) return n;
    }
    return 0;
}

}  // namespace

std::string trimmed(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t n = spaceAt(text, begin);
        if (n == 0) break;
        begin += n;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t n = spaceEndingAt(text, end);
        if (n == 0) break;
        end -= n;
    }
    return std::string(text.substr(begin, end - begin));
}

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
