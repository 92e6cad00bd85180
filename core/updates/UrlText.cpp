/*
 * Scans the bytes for the outline of an absolute URL without parsing further: "a:b" passes, while
 * ":b", "a:" and "1a:b" fail.
 */
#include "core/updates/UrlText.h"

namespace sorvi::updates {

bool isAbsoluteUrl(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= text.size()) return false;
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!isLetter(text[0])) return false;
    for (size_t i = 1; i < colon; ++i) {
        const char c = text[i];
        if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    }
    // The cast keeps bytes above 0x7f from comparing as negative where char is signed.
    for (char c : text) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    }
    return true;
}

}  // namespace sorvi::updates
