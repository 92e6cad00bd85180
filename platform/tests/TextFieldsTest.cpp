#include "platform/TextFields.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace sorvi::platform {
namespace {

TEST(TextFieldsTest, SplitsDropEmptyPiecesAndNumbersMustFillTheText) {
    using Pieces = std::vector<std::string_view>;
    EXPECT_EQ(splitNonEmpty("\n\nfirst\n\nsecond line\n", "\n"), (Pieces{"first", "second line"}));
    EXPECT_EQ(splitNonEmpty("  a \t b\tc  ", " \t"), (Pieces{"a", "b", "c"}));
    EXPECT_EQ(splitNonEmpty("/usr//local/", "/"), (Pieces{"usr", "local"}));
    EXPECT_TRUE(splitNonEmpty("", "\n").empty());
    EXPECT_TRUE(splitNonEmpty("///", "/").empty());

    std::uint64_t unsignedValue = 7;
    std::int32_t signedValue = 7;
    EXPECT_TRUE(parseWholeNumber("18446744073709551615", unsignedValue));
    EXPECT_EQ(unsignedValue, UINT64_MAX);
    for (std::string_view bad : {"", "18446744073709551616", "-1", "+1", " 1", "1 ", "0x10", "1.5"}) {
        EXPECT_FALSE(parseWholeNumber(bad, unsignedValue)) << bad;
    }
    EXPECT_TRUE(parseWholeNumber("-2147483648", signedValue));
    EXPECT_EQ(signedValue, INT32_MIN);
    EXPECT_FALSE(parseWholeNumber("2147483648", signedValue));

    EXPECT_EQ(asciiLowercased("APFS Ümlaut.TXT"), "apfs Ümlaut.txt");
}

}  // namespace
}  // namespace sorvi::platform
