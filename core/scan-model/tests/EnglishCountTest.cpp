/*
 * Checks that a count picks the singular or plural noun and is printed in front of it, for signed
 * and unsigned integers of several widths.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/scan-model/EnglishCount.h"

namespace sorvi::scan {
namespace {

TEST(EnglishCountTest, OnlyExactlyOneTakesTheSingular) {
    struct Case {
        std::int64_t count;
        std::string noun;
        std::string text;
    };
    // 11, 21 and -1 take the plural: neither the last digit nor the absolute value counts, only
    // the value 1 itself.
    const Case cases[] = {
        {0, "items", "0 items"}, {1, "item", "1 item"},     {2, "items", "2 items"},
        {11, "items", "11 items"}, {21, "items", "21 items"}, {-1, "items", "-1 items"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EnglishCount::noun(c.count, "item", "items"), c.noun) << c.count;
        EXPECT_EQ(EnglishCount::text(c.count, "item", "items"), c.text) << c.count;
    }
}

TEST(EnglishCountTest, EveryIntegerTypeCountsAlike) {
    EXPECT_EQ(EnglishCount::text(std::size_t{1}, "day", "days"), "1 day");
    EXPECT_EQ(EnglishCount::text(std::size_t{0}, "day", "days"), "0 days");
    EXPECT_EQ(EnglishCount::text(1, "extra copy", "extra copies"), "1 extra copy");
    // 2^40 does not fit in 32 bits; a count narrowed on the way would print "0 files".
    EXPECT_EQ(EnglishCount::text(std::uint64_t{1} << 40, "file", "files"), "1099511627776 files");
    EXPECT_EQ(EnglishCount::noun(std::int64_t{1}, "was", "were"), "was");
    EXPECT_EQ(EnglishCount::noun(std::int64_t{4}, "was", "were"), "were");
}

}  // namespace
}  // namespace sorvi::scan
