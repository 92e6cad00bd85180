#pragma once

#include <string>
#include <string_view>

namespace sorvi::scan {

// Which code points trimUnicode removes from the ends of a text.
enum class TrimmedSpace {
    WhiteSpace,  // every Unicode White_Space code point, line breaks included
    Horizontal,  // tab and space separators (category Zs): line breaks are kept
};

// `text` without the given space at either end, judged by ICU's character properties: the one
// Unicode trim of the code base (platform::trimmedAscii is the byte-wise ASCII one). Only valid
// UTF-8 is ever removed: a byte sequence that is not valid UTF-8 (overlong forms and encoded
// surrogates included) ends the trim on its side and is kept, and nothing between the first and
// the last kept code point is looked at or changed. Pure and thread-safe. It lives in this
// domain rather than in platform/ because the platform layer does not link ICU.
[[nodiscard]] std::string trimUnicode(std::string_view text, TrimmedSpace space = TrimmedSpace::WhiteSpace);

}  // namespace sorvi::scan
