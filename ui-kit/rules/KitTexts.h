#pragma once

#include <chrono>
#include <concepts>
#include <string>
#include <string_view>

#include "core/scan-model/AppLocalization.h"

namespace sorvi::kit {

// The Chinese or English text by the process-wide language sources, read at this call
// (nothing is cached, so a changed preference takes effect at the next call).
[[nodiscard]] std::string L(std::string_view zh, std::string_view en);

// Like L for texts built by formatting: only the chosen expression is evaluated.
template <std::invocable Zh, std::invocable En>
[[nodiscard]] std::string Lf(Zh&& zh, En&& en) {
    if (scan::AppLocalization::currentLanguage() == scan::AppResolvedLanguage::English) {
        return std::string(en());
    }
    return std::string(zh());
}

// "刚刚" / "just now" under a minute (and for a date after the reference), otherwise the short
// relative phrase of the current language.
[[nodiscard]] std::string relativeTime(std::chrono::system_clock::time_point date,
                                       std::chrono::system_clock::time_point reference);

// The fixed texts the kit's own controls show or announce.
enum class KitText {
    Dismiss, CancelScan, SelectAll, ClearAll, Select, Selected, NotSelected, On, Off, RowToggleHint,
};

[[nodiscard]] const scan::LocalizedText& kitText(KitText text);
[[nodiscard]] std::string kitText(KitText text, scan::AppResolvedLanguage language);

}  // namespace sorvi::kit
