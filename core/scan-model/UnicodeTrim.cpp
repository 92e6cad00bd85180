/*
 * Trims with two scans over the UTF-8 bytes: the first moves start forward, the second moves end
 * back, but not past start. Text that is all space therefore leaves start equal to end and gives
 * an empty string.
 */
#include "core/scan-model/UnicodeTrim.h"

#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace sorvi::scan {
namespace {

bool isTrimmedSpace(UChar32 c, TrimmedSpace space) {
    if (space == TrimmedSpace::Horizontal) return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR;
    return u_isUWhiteSpace(c) != 0;
}

}  // namespace

std::string trimUnicode(std::string_view text, TrimmedSpace space) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t start = 0;
    while (start < length) {
        std::int32_t next = start;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        // ICU's macros give a negative code point for malformed bytes; breaking before start is
        // moved keeps them.
        if (c < 0 || !isTrimmedSpace(c, space)) break;
        start = next;
    }
    std::int32_t end = length;
    while (end > start) {
        std::int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes, start, previous, c);
        if (c < 0 || !isTrimmedSpace(c, space)) break;
        end = previous;
    }
    return std::string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

}  // namespace sorvi::scan
