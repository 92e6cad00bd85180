/*
 * Tests two texts for canonical equivalence, cheapest check first: equal bytes, then plain ASCII,
 * and only then normalization of both by ICU.
 */
#include "core/scan-model/CanonicalText.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "platform/Paths.h"

namespace sorvi::scan {

namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    // ASCII has no decompositions: differing ASCII texts are never equivalent.
    if (isAscii(a) && isAscii(b)) {
        return false;
    }
    // This must precede the conversion: fromUTF8 turns malformed bytes into U+FFFD, so two
    // different broken texts could come out equal.
    if (!platform::isValidUtf8(a) || !platform::isValidUtf8(b)) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || nfd == nullptr) {
        return false;
    }
    const icu::UnicodeString left = nfd->normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size()))), status);
    const icu::UnicodeString right = nfd->normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(b.data(), static_cast<int32_t>(b.size()))), status);
    // ICU calls do nothing once status holds a failure, so one check here covers both
    // normalizations.
    return U_SUCCESS(status) && left == right;
}

}  // namespace sorvi::scan
