/*
 * Reduces text to a comparable form with ICU and runs substring searches on it. Valid UTF-8 is
 * case-folded first and then loses its marks, while other text only has its ASCII letters lowered.
 * The search folds both sides through the same function that callers use to fold once, which keeps
 * the two in agreement.
 */
#include "core/app-previews/AppTextFolding.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "platform/Paths.h"
#include "platform/TextFields.h"
#include "platform/UnicodeCase.h"

namespace sorvi::apppreviews {

namespace {

// `folded` (valid UTF-8) without the marks its canonical decomposition separates from their base
// letters: "é" gives "e".
std::string withoutMarks(const std::string& folded) {
    if (platform::isAscii(folded)) return folded;
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(folded.data(), static_cast<int32_t>(folded.size())));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    // When ICU fails, the text comes back still case-folded but with its marks, so a search goes
    // on ignoring case.
    if (U_FAILURE(status) || nfd == nullptr) return folded;
    const icu::UnicodeString decomposed = nfd->normalize(unicode, status);
    if (U_FAILURE(status)) return folded;
    icu::UnicodeString stripped;
    // Steps by code point, as one above U+FFFF takes two UTF-16 units. "é" decomposes to "e" and
    // U+0301, and only "e" is kept.
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) stripped.append(c);
        i += U16_LENGTH(c);
    }
    std::string out;
    stripped.toUTF8String(out);
    return out;
}

}  // namespace

std::string foldedForSearch(std::string_view text) {
    if (!platform::isValidUtf8(text)) return platform::asciiLowercased(text);
    return withoutMarks(platform::unicodeCaseFolded(text));
}

bool containsIgnoringCaseAndDiacritics(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) return true;
    // One invalid side puts both on the ASCII path. Folded separately, a valid "É" would become
    // "e" while the invalid text kept its bytes.
    if (!platform::isValidUtf8(haystack) || !platform::isValidUtf8(needle)) {
        return platform::asciiLowercased(haystack).find(platform::asciiLowercased(needle)) != std::string::npos;
    }
    const std::string wanted = foldedForSearch(needle);
    return foldedForSearch(haystack).find(wanted) != std::string::npos;
}

}  // namespace sorvi::apppreviews
