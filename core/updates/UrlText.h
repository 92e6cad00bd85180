#pragma once

#include <string>
#include <string_view>

namespace sorvi::updates {

// Whether the text is an absolute URL: a scheme (a letter, then letters, digits, "+", "-" or
// "."), a colon and a rest without spaces or control characters.
[[nodiscard]] bool isAbsoluteUrl(std::string_view text);

}  // namespace sorvi::updates
