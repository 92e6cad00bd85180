/*
 * Checks that saturatingAdd and saturatingCast give the exact answer where the result type can
 * hold it and the nearest end of that type where it cannot.
 */
#include "platform/Saturating.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace sorvi::platform {
namespace {

constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();

TEST(SaturatingTest, SumsStopAtTheTypesEnds) {
    struct Case {
        std::int64_t a, b, expected;
    };
    const Case cases[] = {
        {1, 2, 3},
        {kMax64 - 10, 4096, kMax64},
        {kMax64, kMax64, kMax64},
        {kMax64, -1, kMax64 - 1},
        {kMin64 + 1, -5, kMin64},
        {-3, 3, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(saturatingAdd(c.a, c.b), c.expected) << c.a << " + " << c.b;
    EXPECT_EQ(saturatingAdd<std::uint64_t>(UINT64_MAX - 1, 2), UINT64_MAX);
    // Evaluated at compile time, so the function must stay constexpr; a signed overflow inside it
    // would stop this line from compiling.
    static_assert(saturatingAdd<std::int32_t>(INT32_MAX, 1) == INT32_MAX);
}

TEST(SaturatingTest, ConversionsStopAtTheTargetsEnds) {
    EXPECT_EQ(saturatingCast<std::int64_t>(std::uint64_t{42}), 42);
    EXPECT_EQ(saturatingCast<std::int64_t>(static_cast<std::uint64_t>(kMax64)), kMax64);
    // kMax64 + 1 is 2^63, the first unsigned value with no signed counterpart. The line above is
    // the last that fits, so the pair catches an off-by-one in the bound.
    EXPECT_EQ(saturatingCast<std::int64_t>(static_cast<std::uint64_t>(kMax64) + 1), kMax64);
    EXPECT_EQ(saturatingCast<std::int64_t>(UINT64_MAX), kMax64);
    EXPECT_EQ(saturatingCast<std::uint64_t>(std::int64_t{-1}), 0u);
    EXPECT_EQ(saturatingCast<std::uint32_t>(std::int64_t{1} << 40), UINT32_MAX);
    EXPECT_EQ(saturatingCast<std::int8_t>(-1000), INT8_MIN);
}

}  // namespace
}  // namespace sorvi::platform
