#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan-model/AppLocalization.h"

namespace sorvi::scan {

// Byte counts and percentages as the user reads them.
struct SizeText {
    SizeText() = delete;

    // "未知" / "Unknown" for no value (language from the standard sources, read now); "0 KB"
    // for zero; otherwise decimal units (1,000 bytes to the kilobyte) from KB to TB, never
    // bytes: KB without fraction, MB with up to one digit, GB and TB with up to two, trailing
    // zeros dropped; a non-zero count that rounds to 0 KB shows as 1 KB so that "0 KB" always
    // means nothing. Digits follow `numberLocale` (an ICU locale id; "" = the system's locale).
    [[nodiscard]] static std::string bytes(std::optional<std::int64_t> value, std::string_view numberLocale = {});
    // The difference between two neighbouring texts of bytes() at `value`'s size (1,000 in KB,
    // 100,000 in MB, 10,000,000 in GB, 10,000,000,000 in TB): a multiple of it shows exactly.
    [[nodiscard]] static std::int64_t resolution(std::int64_t value);

    // "%.1f%%" of the value as given (a percentage, not a fraction; not clamped) with a full
    // stop as decimal separator whatever the locale; the missing-value text for no value.
    [[nodiscard]] static std::string percent(std::optional<double> value);

    // The missing-value text in the current language.
    [[nodiscard]] static std::string unknownText();
};

// How much a relative time is spelled out.
enum class RelativeUnitsStyle { Full, SpellOut, Short, Abbreviated };

// A date pattern for the labels of a chart's time axis.
struct ChartAxisDateFormat {
    std::string locale;   // ICU locale id
    std::string pattern;  // ICU date pattern ("h:mm a", "MMM d", …)

    // The label of `time` in `timeZone` (an IANA id; "" = the system's zone).
    [[nodiscard]] std::string format(std::chrono::system_clock::time_point time, std::string_view timeZone = {}) const;
};

struct AppDateFormatting {
    AppDateFormatting() = delete;

    // "zh-Hans" for Chinese, "en_US" for English.
    [[nodiscard]] static std::string locale(AppLanguagePreference preference,
                                            const std::vector<std::string>& preferredLanguages);

    // "刚刚" / "just now" when `date` lies less than 60 seconds before `reference` (or after
    // it); otherwise the largest calendar unit between the two in the resolved locale and
    // style ("5 minutes ago", "5分钟前"). Calendar units are counted in `timeZone` (an IANA id;
    // "" = the system's zone). Each call builds its own formatter; thread-safe.
    [[nodiscard]] static std::string relativeTime(std::chrono::system_clock::time_point date,
                                                  std::chrono::system_clock::time_point reference,
                                                  RelativeUnitsStyle unitsStyle, AppLanguagePreference preference,
                                                  const std::vector<std::string>& preferredLanguages,
                                                  std::string_view timeZone = {});

    // Hour and minute (the locale's hour cycle, abbreviated AM/PM where it uses a 12-hour
    // clock) or abbreviated month and day, in the resolved locale.
    [[nodiscard]] static ChartAxisDateFormat chartAxisDateTime(bool hourMinute, AppLanguagePreference preference,
                                                               const std::vector<std::string>& preferredLanguages);
};

}  // namespace sorvi::scan
