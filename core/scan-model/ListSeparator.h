#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/scan-model/AppLocalization.h"

namespace sorvi::scan {

// What stands between the names of a list in a line: the enumeration comma in Chinese ("a、b"),
// a comma and a space in English ("a, b"). The one rule of every line that lists names.
[[nodiscard]] constexpr std::string_view listSeparator(AppResolvedLanguage language) noexcept {
    return language == AppResolvedLanguage::Chinese ? std::string_view("、") : std::string_view(", ");
}

// The names joined by the separator of `language`, in their order.
[[nodiscard]] inline std::string joinedList(const std::vector<std::string>& names, AppResolvedLanguage language) {
    std::string out;
    for (const std::string& name : names) {
        if (!out.empty()) out += listSeparator(language);
        out += name;
    }
    return out;
}

// The names joined in both languages.
[[nodiscard]] inline LocalizedText joinedListText(const std::vector<std::string>& names) {
    return {joinedList(names, AppResolvedLanguage::Chinese), joinedList(names, AppResolvedLanguage::English)};
}

}  // namespace sorvi::scan
