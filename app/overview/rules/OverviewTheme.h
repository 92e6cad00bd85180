#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/scan-model/AppLocalization.h"

namespace sorvi::overview {

using Language = scan::AppResolvedLanguage;

// The theme roles the overview's values are tinted with; the interface kit maps each to a colour.
enum class ThemeColor { Accent, Ink, Muted, Quiet, Line, Success, Amber, Danger, Info };

// The Chinese or the English text, by an already resolved language.
[[nodiscard]] inline std::string pick(Language language, std::string_view zh, std::string_view en) {
    return std::string(language == Language::Chinese ? zh : en);
}

// Tint of a share on the 0 to 100 scale: 88 or more danger, 70 or more amber, else success.
[[nodiscard]] ThemeColor usageTint(double percent);

// A measured figure the overview may show: absent when it is absent or not a finite number,
// so that a NaN or an infinity from a sampler never reaches a text or a coordinate.
[[nodiscard]] std::optional<double> finiteValue(std::optional<double> value);

// `value` / 100 limited to 0 … 1; 0 for an absent or non-finite value.
[[nodiscard]] double shareFraction(std::optional<double> percent);

// "%.1f%%" of a present finite share (unchanged, not clamped), else "未知" / "Unknown".
[[nodiscard]] std::string percentText(std::optional<double> percent, Language language);

// The size text of a present byte count, else "未知" / "Unknown".
[[nodiscard]] std::string bytesText(std::optional<std::int64_t> bytes, Language language);

[[nodiscard]] std::string unknownWord(Language language);

// `value` with `digits` decimals and a full stop whatever the process locale ("%.{digits}f").
[[nodiscard]] std::string fixed(double value, int digits);

}  // namespace sorvi::overview
