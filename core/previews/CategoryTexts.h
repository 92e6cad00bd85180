#pragma once

#include <string>
#include <string_view>

namespace sorvi::previews {

// One of two texts, Chinese or English, chosen by the application's language preference at the
// moment of the call (nothing is cached).
[[nodiscard]] std::string chooseText(std::string_view zh, std::string_view en);

}  // namespace sorvi::previews
