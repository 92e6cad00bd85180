/*
 * Checks the arithmetic from statvfs figures to block counts and on to bytes, then the probe that
 * reads them from disk. The first two tests use made-up figures, so edge cases such as a reserve
 * larger than the volume can be tried without one. The last test probes a temporary folder and
 * compares the result with its own stat() and statvfs() calls.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/VolumeSpaceProbe.h"
#include "platform/testing/TempDir.h"

namespace sorvi::platform {
namespace {

// The struct keyword is needed: statvfs is also a function, and the plain name would mean that.
// Fields not set here stay zero.
struct statvfs fakeStatvfs(unsigned long frsize, unsigned long bsize, fsblkcnt_t blocks, fsblkcnt_t bfree,
                           fsblkcnt_t bavail) {
    struct statvfs figures {};
    figures.f_frsize = frsize;
    figures.f_bsize = bsize;
    figures.f_blocks = blocks;
    figures.f_bfree = bfree;
    figures.f_bavail = bavail;
    return figures;
}

TEST(VolumeBlocksTest, TotalLeavesOutTheRootReserveSoThatUsedMatchesDf) {
    struct Case {
        const char* name;
        struct statvfs figures;
        std::uint64_t blockSize;
        std::uint64_t total;
    };
    // The reserve is free minus available, and the total is the size less that: 1000 − (400 − 350)
    // = 950. Where the difference would be negative (300 − 310) or exceed the size (500 of 10),
    // nothing is taken off, since unsigned subtraction would wrap. A zero fragment size falls back
    // to f_bsize.
    const Case cases[] = {
        // ext4 with 5 % reserved: df shows used 600, available 350 of 1000 blocks.
        {"ext4 reserve", fakeStatvfs(4096, 4096, 1000, 400, 350), 4096, 950},
        {"no reserve", fakeStatvfs(4096, 4096, 1000, 400, 400), 4096, 1000},
        {"more available than free", fakeStatvfs(512, 4096, 1000, 300, 310), 512, 1000},
        {"reserve above the size", fakeStatvfs(4096, 4096, 10, 500, 0), 4096, 10},
        {"no fragment size", fakeStatvfs(0, 8192, 1000, 400, 350), 8192, 950},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VolumeBlocks blocks = volumeBlocksFrom(c.figures);
        EXPECT_EQ(blocks.blockSize, c.blockSize);
        EXPECT_EQ(blocks.totalBlocks, c.total);
        EXPECT_EQ(blocks.freeBlocks, c.figures.f_bfree);
        EXPECT_EQ(blocks.availableBlocks, c.figures.f_bavail);
        EXPECT_EQ(blocks.device, std::nullopt);
    }

    // The status figure: used = total − available is df's f_blocks − f_bfree.
    const VolumeSpace space = volumeSpaceFrom(volumeBlocksFrom(fakeStatvfs(4096, 4096, 1000, 400, 350)));
    EXPECT_EQ(space.totalBytes - space.availableBytes, (1000 - 400) * 4096);
    EXPECT_EQ(space.freeBytes, 400 * 4096);
}

TEST(VolumeBlocksTest, OverflowIsAbsentOrSaturatedAsAsked) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    const std::uint64_t huge = std::uint64_t{1} << 62;
    EXPECT_EQ(bytesFromBlocks(3, 4096, ByteOverflow::Absent), 12288);
    EXPECT_EQ(bytesFromBlocks(huge, 1, ByteOverflow::Absent), static_cast<std::int64_t>(huge));
    // Twice 2^62 is 2^63, one more than the largest signed 64-bit value; 2^62 itself still fits.
    EXPECT_EQ(bytesFromBlocks(huge, 2, ByteOverflow::Absent), std::nullopt);
    EXPECT_EQ(bytesFromBlocks(huge, 2, ByteOverflow::Saturate), kMax);
    EXPECT_EQ(bytesFromBlocks(0, 0, ByteOverflow::Absent), 0);

    VolumeBlocks blocks;
    blocks.blockSize = 4096;
    blocks.totalBlocks = huge;
    blocks.availableBlocks = 1;
    // 2^62 blocks of 4096 bytes make 2^74, which a plain 64-bit product would wrap to 0. The total
    // is held at the maximum instead, while the small figure beside it stays exact.
    const VolumeSpace space = volumeSpaceFrom(blocks);
    EXPECT_EQ(space.totalBytes, kMax);
    EXPECT_EQ(space.availableBytes, 4096);
}

TEST(VolumeProbeTest, ReadsARealFolderOnAndOffTheCallersThread) {
    sorvi::testing::TempDir dir;
    struct stat st {};
    ASSERT_EQ(::stat(dir.path().c_str(), &st), 0);
    struct statvfs figures {};
    ASSERT_EQ(::statvfs(dir.path().c_str(), &figures), 0);
    for (const auto deadline : {std::optional<std::chrono::milliseconds>{}, std::optional(std::chrono::milliseconds(5000))}) {
        SCOPED_TRACE(deadline ? "helper thread" : "caller's thread");
        const auto blocks = probeVolumeBlocks(dir.path(), deadline);
        ASSERT_TRUE(blocks.ok()) << blocks.error().describe();
        EXPECT_EQ(blocks->device, static_cast<std::uint64_t>(st.st_dev));
        EXPECT_EQ(blocks->blockSize, figures.f_frsize != 0 ? figures.f_frsize : figures.f_bsize);
        // Only the order is checked, since free space can change between the two readings.
        EXPECT_LE(blocks->availableBlocks, blocks->totalBlocks);
        EXPECT_EQ(probeVolumeBlocks(dir / "missing", deadline).error().code, ENOENT);
        EXPECT_EQ(probeVolumeBlocks(dir.path() + std::string("\0x", 2), deadline).error().code, EINVAL);
    }
}

}  // namespace
}  // namespace sorvi::platform
