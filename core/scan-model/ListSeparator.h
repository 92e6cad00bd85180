#pragma once

#include <string_view>

#include "core/scan-model/AppLocalization.h"

namespace sorvi::scan {

// What stands between the names of a list in a line: the enumeration comma in Chinese ("a、b"),
// a comma and a space in English ("a, b"). The one rule of every line that lists names.
[[nodiscard]] constexpr std::string_view listSeparator(AppResolvedLanguage language) noexcept {
    return language == AppResolvedLanguage::Chinese ? std::string_view("、") : std::string_view(", ");
}

}  // namespace sorvi::scan
