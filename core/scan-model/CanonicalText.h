#pragma once

#include <string_view>

namespace sorvi::scan {

// True when two UTF-8 texts are canonically equivalent Unicode strings: "é" written as one
// precomposed code point equals "e" followed by a combining acute accent. Byte-equal texts
// are always equal; bytes that are not valid UTF-8 compare by their bytes only.
// Thread-safe.
[[nodiscard]] bool canonicallyEqual(std::string_view a, std::string_view b);

}  // namespace sorvi::scan
