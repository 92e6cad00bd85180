/*
 * Checks a reader that opens regular files alone: which paths it refuses and with what errno, and
 * how sequential and positioned reads work on one open handle. Both tests work in a temporary
 * folder of their own. In the second the order of the calls matters, because a `read` goes on
 * where the previous `read` stopped.
 */
#include "platform/RegularFileReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/testing/TempDir.h"

namespace sorvi::platform {
namespace {

using sorvi::testing::TempDir;

TEST(RegularFileReaderTest, RefusesEverythingButARegularFileWithoutBlocking) {
    const TempDir dir("sorvi-reader");
    dir.writeFile("file", "0123456789");
    dir.makeDir("folder");
    dir.makeSymlink(dir / "file", "link");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);  // no writer: a blocking open would hang
    struct Case {
        const char* name;
        int error;
    };
    // The link points to a regular file, so ELOOP shows that it is refused as a link and not
    // judged by its target.
    for (const Case c : {Case{"fifo", EINVAL}, Case{"folder", EINVAL}, Case{"link", ELOOP}, Case{"missing", ENOENT}}) {
        const auto reader = RegularFileReader::open(dir / c.name);
        ASSERT_FALSE(reader.ok()) << c.name;
        EXPECT_EQ(reader.error().code, c.error) << c.name;
    }
    EXPECT_FALSE(RegularFileReader::open("/dev/null").ok());
}

TEST(RegularFileReaderTest, ReadsFromPositionsAndReportsTheOpenHandlesStatus) {
    const TempDir dir("sorvi-reader");
    dir.writeFile("file", "0123456789");
    auto reader = RegularFileReader::open(dir / "file");
    ASSERT_TRUE(reader.ok());
    EXPECT_TRUE(reader->status().isRegularFile());
    EXPECT_EQ(reader->status().logicalBytes, 10);
    char buffer[16] = {};
    auto count = reader->read(buffer, 4);
    ASSERT_TRUE(count.ok());
    EXPECT_EQ(std::string(buffer, *count), "0123");
    count = reader->readAt(buffer, 3, 5);
    ASSERT_TRUE(count.ok());
    EXPECT_EQ(std::string(buffer, *count), "567");
    count = reader->read(buffer, 2);  // readAt left the position after "0123"
    ASSERT_TRUE(count.ok());
    EXPECT_EQ(std::string(buffer, *count), "45");
    // Three bytes lie between offset 7 and the end, so a request for 16 succeeds with a short
    // count.
    count = reader->readAt(buffer, sizeof buffer, 7);
    ASSERT_TRUE(count.ok());
    EXPECT_EQ(std::string(buffer, *count), "789");
    count = reader->read(buffer, sizeof buffer);
    ASSERT_TRUE(count.ok());
    EXPECT_EQ(std::string(buffer, *count), "6789");
    // At the end of the file a read is still a success, with a count of 0.
    count = reader->read(buffer, sizeof buffer);
    ASSERT_TRUE(count.ok());
    EXPECT_EQ(*count, 0u);
}

}  // namespace
}  // namespace sorvi::platform
