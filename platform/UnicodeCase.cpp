/*
 * Converts UTF-8 text to lower-case or case-folded UTF-8 through ICU. ASCII and invalid UTF-8 go
 * to asciiLowercased first; other text becomes UTF-16, is mapped there and is turned back into
 * UTF-8.
 */
#include "platform/UnicodeCase.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "platform/Paths.h"
#include "platform/TextFields.h"

namespace sorvi::platform {
namespace {

icu::UnicodeString unicodeOf(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

icu::UnicodeString lowered(std::string_view text) {
    icu::UnicodeString unicode = unicodeOf(text);
    // The root locale keeps "I" mapping to "i"; without an argument ICU would use the process's
    // default locale.
    unicode.toLower(icu::Locale::getRoot());
    return unicode;
}

std::string utf8Of(const icu::UnicodeString& unicode) {
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

}  // namespace

std::string unicodeLowercased(std::string_view text) {
    // Invalid bytes must not reach fromUTF8, which would replace them with U+FFFD.
    if (isAscii(text) || !isValidUtf8(text)) return asciiLowercased(text);
    return utf8Of(lowered(text));
}

std::string unicodeLowercasedComposed(std::string_view text) {
    if (isAscii(text) || !isValidUtf8(text)) return asciiLowercased(text);
    icu::UnicodeString unicode = lowered(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // If ICU has no normalizer or normalizing fails, the lowered, uncomposed text is returned
    // without an error.
    if (U_SUCCESS(status) && nfc != nullptr) {
        icu::UnicodeString composed = nfc->normalize(unicode, status);
        if (U_SUCCESS(status)) unicode = composed;
    }
    return utf8Of(unicode);
}

std::string unicodeCaseFolded(std::string_view text) {
    if (isAscii(text) || !isValidUtf8(text)) return asciiLowercased(text);
    icu::UnicodeString unicode = unicodeOf(text);
    unicode.foldCase(U_FOLD_CASE_DEFAULT);
    return utf8Of(unicode);
}

}  // namespace sorvi::platform
