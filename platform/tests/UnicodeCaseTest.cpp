/*
 * Checks lowercasing, lowercasing with composition, and case folding of UTF-8 strings against
 * fixed results. Input that is not valid UTF-8 must come through with only its ASCII letters
 * changed. The last test repeats the calls under a Turkish default locale to show that the results
 * do not depend on it.
 */
#include "platform/UnicodeCase.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <string>

namespace sorvi::platform {
namespace {

TEST(UnicodeCaseTest, LowersByUnicodeRulesAndKeepsBytesThatAreNotUtf8) {
    struct Case {
        std::string text;
        std::string lowered;
    };
    const Case cases[] = {
        {"Library/Caches", "library/caches"},
        {"ÄRGER Über", "ärger über"},
        {"ΣΟΦΙΑ", "σοφια"},
        {"\xff" "ABC", "\xff" "abc"},  // not UTF-8: only the ASCII letters change
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(unicodeLowercased(c.text), c.lowered) << c.text;
    // Lowering alone keeps the decomposed form; the composed variant makes both forms alike.
    EXPECT_EQ(unicodeLowercased("E\xCC\x81"), "e\xCC\x81");
    // E followed by the combining acute accent U+0301 becomes the single character U+00E9, the
    // same bytes the precomposed capital gives on the next line.
    EXPECT_EQ(unicodeLowercasedComposed("E\xCC\x81"), "\xC3\xA9");
    EXPECT_EQ(unicodeLowercasedComposed("\xC3\x89"), "\xC3\xA9");
}

// One invalid byte limits the whole string to ASCII folding: after \xff, "AB" becomes "ab" but the
// valid bytes C3 84 of Ä stay.
TEST(UnicodeCaseTest, FoldsByUnicodeRulesAndKeepsBytesThatAreNotUtf8) {
    struct Case {
        const char* name;
        std::string text;
        std::string folded;
    };
    const Case cases[] = {
        {"ascii", "Library/Caches 2024", "library/caches 2024"},
        {"sharp s folds to ss", "Straße STRASSE", "strasse strasse"},
        {"final sigma and capital sigma fold alike", "ΟΔΟΣ οδος", "οδοσ οδοσ"},
        {"dotted capital I keeps its dot", "İstanbul", "i\xCC\x87stanbul"},
        {"dotless i stays dotless", "ı", "ı"},
        {"accents are kept", "ÉCOLE Über", "école über"},
        {"CJK is unchanged", "清理缓存 ファイル", "清理缓存 ファイル"},
        {"not UTF-8: only the ASCII letters change", "\xff" "AB\xC3\x84", "\xff" "ab\xC3\x84"},
        {"a lone continuation byte", "Caf\xA9", "caf\xA9"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(unicodeCaseFolded(c.text), c.folded) << c.name;
    // A folded needle lies in a folded text exactly when the text holds the needle but for case.
    EXPECT_NE(unicodeCaseFolded("Große Dateien").find(unicodeCaseFolded("GROSSE")), std::string::npos);
    // Folding keeps accents, so "grüsse" is not found in "grosse dateien".
    EXPECT_EQ(unicodeCaseFolded("Große Dateien").find(unicodeCaseFolded("Grüße")), std::string::npos);
}

TEST(UnicodeCaseTest, TheUsersLocaleChangesNothing) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale before = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    const std::string lowered = unicodeLowercased("İSTANBUL IDE");
    const std::string composed = unicodeLowercasedComposed("IDE");
    const std::string folded = unicodeCaseFolded("İSTANBUL IDE ıı");
    // The default locale is shared by the whole process, so it is put back before the results are
    // compared.
    icu::Locale::setDefault(before, status);
    EXPECT_EQ(lowered, "i\xCC\x87stanbul ide");
    EXPECT_EQ(composed, "ide");
    EXPECT_EQ(folded, "i\xCC\x87stanbul ide ıı");
}

}  // namespace
}  // namespace sorvi::platform
