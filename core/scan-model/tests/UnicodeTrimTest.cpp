/*
 * Runs a table of byte strings through trimUnicode and compares what is left with the expected
 * bytes. The rows cover ASCII and multi-byte white space, malformed UTF-8 at the ends and in the
 * middle, and the narrower Horizontal mode, which leaves line breaks alone. Both sides pass
 * through hexOf first, so a mismatch in unprintable bytes can be read in the failure message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/scan-model/UnicodeTrim.h"

namespace sorvi::scan {
namespace {

std::string hexOf(const std::string& text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : text) {
        // Where char is signed, byte 0xC2 would be negative and its shifted value would index
        // before the table; as unsigned it splits into 12 and 2 and gives "c2 ".
        const auto byte = static_cast<unsigned char>(c);
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
        hex += ' ';
    }
    return hex;
}

TEST(UnicodeTrimTest, RemovesOnlyValidWhiteSpaceAtTheEnds) {
    struct Case {
        const char* label;
        std::string text;
        std::string expected;
        TrimmedSpace space = TrimmedSpace::WhiteSpace;
    };
    // A literal is split before "a" because that letter is also a hex digit: "\xA0a" would be read
    // as one longer escape. Rows without a fourth value trim with WhiteSpace.
    const std::vector<Case> cases = {
        {"ASCII spaces", "  a b  ", "a b"},
        {"tabs and line breaks", "\t\n\r\v\fa\r\n\t", "a"},
        {"no-break space", "\xC2\xA0" "a\xC2\xA0", "a"},
        {"ideographic space", "\xE3\x80\x80" "a\xE3\x80\x80", "a"},
        {"next line", "\xC2\x85" "a\xC2\x85", "a"},
        {"line and paragraph separators", "\xE2\x80\xA8" "a\xE2\x80\xA9", "a"},
        {"ogham, em, narrow no-break and medium mathematical spaces",
         "\xE1\x9A\x80\xE2\x80\x83" "a\xE2\x80\xAF\xE2\x81\x9F", "a"},
        {"zero-width space and byte order mark are not white space",
         "\xE2\x80\x8B" "a\xEF\xBB\xBF", "\xE2\x80\x8B" "a\xEF\xBB\xBF"},
        {"space inside is kept", " a \xC2\xA0 b ", "a \xC2\xA0 b"},
        {"invalid bytes inside are kept as they are", " a\xFF\xC2 b\xE3\x80\x80", "a\xFF\xC2 b"},
        {"an invalid byte at an end stops the trim there", " \xFF a \xFE ", "\xFF a \xFE"},
        {"a cut sequence at an end is kept", "\xE3\x80 a \xE2\x80", "\xE3\x80 a \xE2\x80"},
        {"white space beyond a cut sequence is still removed", "a\xE2\xC2\xA0", "a\xE2"},
        {"overlong spaces are invalid, not white space", "\xC0\xA0" "a\xE0\x82\xA0", "\xC0\xA0" "a\xE0\x82\xA0"},
        {"an encoded surrogate is kept", "\xED\xA0\x80 ", "\xED\xA0\x80"},
        {"empty", "", ""},
        {"only white space", " \t\xC2\xA0\xE3\x80\x80\n\xE2\x80\xA8", ""},
        {"horizontal: line breaks stay", "\t\xE3\x80\x80" "a\xC2\xA0 \n", "a\xC2\xA0 \n", TrimmedSpace::Horizontal},
        {"horizontal: a leading break ends the trim", "\n a \xE2\x80\xA8", "\n a \xE2\x80\xA8", TrimmedSpace::Horizontal},
        {"horizontal: only spaces and tabs", " \t\xE2\x80\x83", "", TrimmedSpace::Horizontal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string trimmed = trimUnicode(c.text, c.space);
        EXPECT_EQ(hexOf(trimmed), hexOf(c.expected));
    }
}

}  // namespace
}  // namespace sorvi::scan
