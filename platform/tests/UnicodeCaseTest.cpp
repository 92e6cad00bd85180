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
    EXPECT_EQ(unicodeLowercasedComposed("E\xCC\x81"), "\xC3\xA9");
    EXPECT_EQ(unicodeLowercasedComposed("\xC3\x89"), "\xC3\xA9");
}

TEST(UnicodeCaseTest, TheUsersLocaleChangesNothing) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale before = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    const std::string lowered = unicodeLowercased("İSTANBUL IDE");
    const std::string composed = unicodeLowercasedComposed("IDE");
    icu::Locale::setDefault(before, status);
    EXPECT_EQ(lowered, "i\xCC\x87stanbul ide");
    EXPECT_EQ(composed, "ide");
}

}  // namespace
}  // namespace sorvi::platform
