/*
 * Pins down the ASCII text helpers with tables of cases and compile-time checks: trimming,
 * splitting, whole-number parsing, case mapping and case-blind comparison. The tests share no
 * state, so they can run in any order. Throughout, bytes past ASCII must come out unchanged and
 * match only themselves.
 */
#include "platform/TextFields.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace sorvi::platform {
namespace {

TEST(TextFieldsTest, TrimsOnlyTheAsciiSpaceAsked) {
    struct Case {
        std::string_view text;
        AsciiSpace space;
        std::string_view expected;
    };
    // Trimming stops at the first byte outside the chosen set: in the second row the outer
    // newlines shield the tabs behind them. The last row passes its length because a view made
    // from a bare literal would end at the first NUL.
    const Case cases[] = {
        {" \t\n\r\v\fa b\f\v\r\n\t ", AsciiSpace::WhiteSpace, "a b"},
        {"\n\t a b \t\n", AsciiSpace::SpacesAndTabs, "\n\t a b \t\n"},
        {" \t a\nb \t", AsciiSpace::SpacesAndTabs, "a\nb"},
        {"  \n ", AsciiSpace::WhiteSpace, ""},
        {"", AsciiSpace::WhiteSpace, ""},
        // Bytes past ASCII are never space here, whatever the locale: NBSP (C2 A0) and a lone A0 stay.
        {"\xC2\xA0x\xA0", AsciiSpace::WhiteSpace, "\xC2\xA0x\xA0"},
        {std::string_view("\0x\0", 3), AsciiSpace::WhiteSpace, std::string_view("\0x\0", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trimmedAscii(c.text, c.space), c.expected) << "'" << c.text << "'";
    }
    // Fails the build if the function stops being constexpr or its default no longer trims blanks.
    static_assert(trimmedAscii("  constant ") == "constant");
}

TEST(TextFieldsTest, SplitsDropEmptyPiecesAndNumbersMustFillTheText) {
    using Pieces = std::vector<std::string_view>;
    EXPECT_EQ(splitNonEmpty("\n\nfirst\n\nsecond line\n", "\n"), (Pieces{"first", "second line"}));
    // The second argument is a set of separators, not a sequence: the lone tab between b and c
    // splits too.
    EXPECT_EQ(splitNonEmpty("  a \t b\tc  ", " \t"), (Pieces{"a", "b", "c"}));
    EXPECT_EQ(splitNonEmpty("/usr//local/", "/"), (Pieces{"usr", "local"}));
    EXPECT_TRUE(splitNonEmpty("", "\n").empty());
    EXPECT_TRUE(splitNonEmpty("///", "/").empty());

    // Both start at 7 so that the checks after parsing prove a value was written.
    std::uint64_t unsignedValue = 7;
    std::int32_t signedValue = 7;
    EXPECT_TRUE(parseWholeNumber("18446744073709551615", unsignedValue));
    EXPECT_EQ(unsignedValue, UINT64_MAX);
    // The second entry is UINT64_MAX + 1, the smallest overflow.
    for (std::string_view bad : {"", "18446744073709551616", "-1", "+1", " 1", "1 ", "0x10", "1.5"}) {
        EXPECT_FALSE(parseWholeNumber(bad, unsignedValue)) << bad;
    }
    EXPECT_TRUE(parseWholeNumber("-2147483648", signedValue));
    EXPECT_EQ(signedValue, INT32_MIN);
    // One past INT32_MAX, though its negative fits.
    EXPECT_FALSE(parseWholeNumber("2147483648", signedValue));

}

TEST(TextFieldsTest, AsciiCaseChangesOnlyAsciiLettersWhateverTheLocale) {
    EXPECT_EQ(asciiLowercased("APFS Ümlaut.TXT"), "apfs Ümlaut.txt");
    EXPECT_EQ(asciiUppercased("3f2504e0-4f89-11d3-9a0c-0305e82c3301 ü"), "3F2504E0-4F89-11D3-9A0C-0305E82C3301 ü");
    // Bytes past ASCII stay as they are, even the ones a Latin-1 locale would lower (C0-DE).
    EXPECT_EQ(asciiLowercased("\xC4\xD6X"), "\xC4\xD6x");
    EXPECT_EQ(asciiUppercased("\xE4\xF6x"), "\xE4\xF6X");

    static_assert(equalsIgnoringAsciiCase(".Trash-1000", ".TRASH-1000"));
    // In UTF-8 these differ only by 0x20 in the last byte, as ASCII cases do, so folding without a
    // range check would match them.
    static_assert(!equalsIgnoringAsciiCase("Ä", "ä"));
    static_assert(!equalsIgnoringAsciiCase("abc", "ab"));
    struct Case {
        std::string_view text, needle;
        bool contained;
    };
    // An empty needle is found in any text.
    const Case cases[] = {
        {"/usr/bin/Firefox --new-window", "FIREFOX", true},
        {"/usr/bin/Firefox", "fox", true},
        {"Firefox", "", true},
        {"", "a", false},
        {"fox", "foxes", false},
        {"ÄRGER", "ärger", false},  // ASCII only
        {"1234", "23", true},
    };
    for (const Case& c : cases) EXPECT_EQ(containsIgnoringAsciiCase(c.text, c.needle), c.contained) << c.text << " / " << c.needle;
}

}  // namespace
}  // namespace sorvi::platform
