#pragma once

#include <string>
#include <string_view>

namespace sorvi::scan {

// Which code points trimUnicode removes from the ends of a text.
enum class TrimmedSpace {
    WhiteSpace,  // every Unicode White_Space code point, line breaks included
    Horizontal,  // tab and space separators (category Zs): line breaks are kept
};

// `text` without the given space at either end, judged by ICU's character properties. A byte
// sequence that is not valid UTF-8 ends the trim there and is kept.
[[nodiscard]] std::string trimUnicode(std::string_view text, TrimmedSpace space = TrimmedSpace::WhiteSpace);

}  // namespace sorvi::scan
