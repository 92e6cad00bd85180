#pragma once

#include <string>
#include <string_view>

namespace sorvi::platform {

// `text` in lower case by Unicode's default mapping, alike in every locale (no Turkish dotless
// i where the user's locale happens to be Turkish). Plain ASCII takes a fast path; a text that is
// not valid UTF-8 has only its ASCII letters lowered, so its other bytes are kept as they are.
[[nodiscard]] std::string unicodeLowercased(std::string_view text);

// The same, then composed (Unicode normalization form C), so that canonically equivalent texts
// ("é" as one code point or as "e" and a combining accent) give the same bytes.
[[nodiscard]] std::string unicodeLowercasedComposed(std::string_view text);

// `text` case-folded by Unicode's default folding, alike in every locale: the form to compare
// or search texts in regardless of case. Folding goes further than lowering ("ß" and "SS" both
// give "ss", "ς" and "Σ" both give "σ"), so a folded needle lies in a folded text exactly when the
// text contains the needle but for case. Plain ASCII takes a fast path; a text that is not valid
// UTF-8 has only its ASCII letters folded, its other bytes kept as they are.
[[nodiscard]] std::string unicodeCaseFolded(std::string_view text);

}  // namespace sorvi::platform
