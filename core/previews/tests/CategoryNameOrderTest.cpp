#include "core/previews/CategoryNameOrder.h"

#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unicode/locid.h>

#include <gtest/gtest.h>

namespace sorvi::previews {
namespace {

// Collators are built once per thread, so each locale is tried on a fresh thread.
template <typename Check>
void onThreadWithLocale(const char* localeName, Check check) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale previous = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale(localeName), status);
    ASSERT_TRUE(U_SUCCESS(status));
    std::thread(check).join();
    status = U_ZERO_ERROR;
    icu::Locale::setDefault(previous, status);
}

TEST(CategoryNameOrderTest, IgnoresCaseUnderThePosixLocaleToo) {
    for (const char* name : {"en_US_POSIX", "en_US", "de_DE"}) {
        SCOPED_TRACE(name);
        onThreadWithLocale(name, [] {
            EXPECT_LT(compareNamesCaseInsensitive("apple", "Banana"), 0);
            EXPECT_GT(compareNamesCaseInsensitive("Banana", "apple"), 0);
            EXPECT_LT(compareNamesStandard("a9", "A10"), 0);
            EXPECT_LT(sortKeyCaseInsensitive("apple"), sortKeyCaseInsensitive("Banana"));
        });
    }
}

int sign(int value) { return (value > 0) - (value < 0); }

// The quick comparison orders every pair of names exactly as their collation keys do (the order
// the index's lists had), under locales whose collations join ASCII letters ("ch", "aa", "ll"),
// give a letter a ring or accent through a combining mark, or reorder scripts; for printable ASCII,
// accents, CJK, combining marks, control characters and bytes that are not UTF-8.
TEST(CategoryNameOrderTest, QuickComparisonOrdersLikeCollationKeys) {
    std::vector<std::string> names = {
        "", " ", "a", "A", "b", "aa", "Aa", "ab", "a b", "a-b", "a_b", "a.b", "a~b", "a`b", "ab.", "ab ",
        "ch", "Ch", "cH", "chx", "cz", "hz", "c", "h", "ll", "Ll", "lz", "aaa", "az", "zz", "z", "Z",
        "f9.pdf", "f10.pdf", "F10.PDF", "f100.pdf", "report 2.txt", "Report 10.txt", "report-final.txt",
        "#1", "$x", "%", "&&", "'q'", "(1)", "*", "+", ",", "/", ":", ";", "<>", "=", "?", "@", "[x]", "\\", "^",
        "{}", "|", "0", "00", "01", "1", "9", "10",
        "\x01" "a", "a\x01", "a\tb", "a\x7F",
        "\xC3\xA9t\xC3\xA9", "ete", "\xC3\xA9te", "e\xCC\x81te", "a\xCC\x8A", "\xC3\xA5", "\xC3\xB6", "o",
        "\xE4\xB8\xAD\xE6\x96\x87", "\xE6\x96\x87", "\xD0\xB6", "\xCE\xB1",
        "\xFF", "a\xFF", "\xC3", "a\xC3(", "\xED\xA0\x80",
    };
    // Short names of a few printable ASCII characters, so that many pairs differ only late,
    // only in case, or in their lengths.
    std::mt19937 random(7);
    const std::string alphabet = "aAbBcChHlLzZ09 ._-~";
    for (int i = 0; i < 250; ++i) {
        std::string name;
        const int length = static_cast<int>(random() % 6);
        for (int j = 0; j < length; ++j) name.push_back(alphabet[random() % alphabet.size()]);
        names.push_back(name);
    }
    for (const char* locale : {"en_US_POSIX", "en_US", "cs", "da", "sv", "es@collation=traditional", "ja", "zh",
                               "ru", "de@colReorder=digit-latn"}) {
        SCOPED_TRACE(locale);
        onThreadWithLocale(locale, [&] {
            const CaseInsensitiveNameOrder order(locale);
            std::vector<std::string> keys;
            for (const std::string& name : names) keys.push_back(sortKeyCaseInsensitive(name));
            int mismatches = 0;
            for (std::size_t i = 0; i < names.size(); ++i) {
                for (std::size_t j = 0; j < names.size(); ++j) {
                    const int expected = sign(keys[i].compare(keys[j]));
                    if (sign(order.compare(names[i], names[j])) != expected && ++mismatches <= 5) {
                        ADD_FAILURE() << "\"" << names[i] << "\" against \"" << names[j] << "\": keys say " << expected;
                    }
                    EXPECT_EQ(sign(compareNamesCaseInsensitive(names[i], names[j])), expected);
                }
            }
            EXPECT_EQ(mismatches, 0);
        });
    }
}

TEST(CategoryNameOrderTest, QuickComparisonUsesTheTableOnlyWhereTheCollatorAllows) {
    const CaseInsensitiveNameOrder root("en_US_POSIX");
    EXPECT_TRUE(root.prepare("Report 10 (final)_v2.txt").byTable);
    EXPECT_TRUE(root.prepare("").byTable);
    EXPECT_FALSE(root.prepare("\xC3\xA9t\xC3\xA9").byTable);
    EXPECT_TRUE(root.prepare("\xC3\xA9t\xC3\xA9").wellFormed);
    EXPECT_FALSE(root.prepare("a\x01").byTable);  // ignorable
    EXPECT_FALSE(root.prepare("a\xFF").wellFormed);
    // Czech joins "ch" into one letter: names holding a "c" or an "h" go through the collator.
    const CaseInsensitiveNameOrder czech("cs");
    EXPECT_FALSE(czech.prepare("chata").byTable);
    EXPECT_TRUE(czech.prepare("bota").byTable);
}

}  // namespace
}  // namespace sorvi::previews
