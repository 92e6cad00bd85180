#include "plugins/photo-cleanup/PhotoMonth.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace sorvi::photocleanup {

namespace {

constexpr std::int64_t kUnixSecondsAt2001 = 978307200;

// Whole seconds and the fraction apart, so that a month start keeps every digit.
double secondsSince2001(Instant instant) {
    const auto sinceEpoch = instant.time_since_epoch();
    const auto whole = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    const double fraction = std::chrono::duration<double>(sinceEpoch - whole).count();
    return static_cast<double>(whole.count() - kUnixSecondsAt2001) + fraction;
}

std::string shortestDecimal(double value) {
    char buffer[64];
    // Fixed notation up to 2^53 (every month start of the representable range), with the
    // fewest digits that read back as `value`.
    const auto format = std::fabs(value) < 9007199254740992.0 ? std::chars_format::fixed : std::chars_format::general;
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    std::string text(buffer, written.ptr);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

std::string photoMonthId(const std::optional<Instant>& start) {
    return start ? shortestDecimal(secondsSince2001(*start)) : std::string("undated");
}

std::string PhotoMonth::id() const { return photoMonthId(start); }

}  // namespace sorvi::photocleanup
