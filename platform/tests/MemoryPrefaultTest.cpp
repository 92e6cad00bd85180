#include "platform/MemoryPrefault.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace sorvi::platform {
namespace {

// Backing the pages of a buffer early never changes what it holds, whatever the range: whole
// pages, a part of one, a range that starts or ends inside a page, or nothing at all.
TEST(MemoryPrefaultTest, BackingPagesEarlyLeavesTheContentsAsTheyWere) {
    constexpr std::size_t size = 5 * 4096 + 123;
    std::vector<std::uint8_t> buffer(size);
    for (std::size_t i = 0; i < size; ++i) buffer[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const std::vector<std::uint8_t> expected = buffer;
    struct Range {
        std::size_t offset;
        std::size_t bytes;
    };
    for (const Range r : {Range{0, size}, Range{1, size - 1}, Range{100, 50}, Range{4000, 9000}, Range{size, 0}}) {
        prefaultForWriting(buffer.data() + r.offset, r.bytes);
        EXPECT_EQ(buffer, expected) << r.offset << "+" << r.bytes;
    }
    prefaultForWriting(nullptr, 4096);

}

}  // namespace
}  // namespace sorvi::platform
