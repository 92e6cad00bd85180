#include "core/app-previews/AppTextFolding.h"

#include <memory>
#include <mutex>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "platform/Paths.h"
#include "platform/TextFields.h"

namespace sorvi::apppreviews {

namespace {

icu::UnicodeString appTextFoldedForSearch(std::string_view text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.foldCase();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || nfd == nullptr) return unicode;
    icu::UnicodeString decomposed = nfd->normalize(unicode, status);
    if (U_FAILURE(status)) return unicode;
    icu::UnicodeString stripped;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) stripped.append(c);
        i += U16_LENGTH(c);
    }
    return stripped;
}

}  // namespace

std::string foldedForSearch(std::string_view text) {
    if (!platform::isValidUtf8(text)) return platform::asciiLowercased(text);
    std::string out;
    appTextFoldedForSearch(text).toUTF8String(out);
    return out;
}

bool containsIgnoringCaseAndDiacritics(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) return true;
    if (!platform::isValidUtf8(haystack) || !platform::isValidUtf8(needle)) {
        return platform::asciiLowercased(haystack).find(platform::asciiLowercased(needle)) != std::string::npos;
    }
    const icu::UnicodeString folded = appTextFoldedForSearch(haystack);
    const icu::UnicodeString wanted = appTextFoldedForSearch(needle);
    if (wanted.isEmpty()) return true;
    return folded.indexOf(wanted) >= 0;
}

}  // namespace sorvi::apppreviews
