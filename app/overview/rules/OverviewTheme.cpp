/*
 * Turns optional measurements into tints, fractions and display text for the overview's rules.
 * finiteValue is the common gate: shareFraction and percentText pass through it, so absent and
 * non-finite input take the same branch.
 */
#include "app/overview/rules/OverviewTheme.h"

#include <cmath>
#include <charconv>

#include "core/scan-model/SizeText.h"

namespace sorvi::overview {

ThemeColor usageTint(double percent) {
    if (percent >= 88) return ThemeColor::Danger;
    if (percent >= 70) return ThemeColor::Amber;
    return ThemeColor::Success;
}

std::optional<double> finiteValue(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

double shareFraction(std::optional<double> percent) {
    const auto value = finiteValue(percent);
    if (!value) return 0;
    const double fraction = *value / 100;
    // Limits by comparison: -5 gives 0, 42 gives 0.42 and 130 gives 1.
    if (fraction <= 0) return 0;
    return fraction > 1 ? 1 : fraction;
}

std::string unknownWord(Language language) { return pick(language, "未知", "Unknown"); }

std::string percentText(std::optional<double> percent, Language language) {
    const auto value = finiteValue(percent);
    if (!value) return unknownWord(language);
    return scan::SizeText::percent(*value);
}

std::string bytesText(std::optional<std::int64_t> bytes, Language language) {
    if (!bytes) return unknownWord(language);
    return scan::SizeText::bytes(bytes, "en_US_POSIX");
}

std::string fixed(double value, int digits) {
    // The largest double has 309 digits before the point, so 400 characters leave room for a sign,
    // the point and 89 decimals. A longer result yields an empty string below.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
    if (result.ec != std::errc()) return {};
    return std::string(buffer, result.ptr);
}

}  // namespace sorvi::overview
